/*
 * HDMI receiver driver (driver id 0x402).
 *
 * The decoders' create record and commands; the receiver is reset and
 * programmed by the mode command, which waits for a signal (bounded) and
 * sets the output formatter for the source's colour space. Every register
 * access is one I2C transfer through the device layer; device failures are
 * reported as TRLX_ETIMEOUT, except for the raw register commands.
 */
#include "devices/sii9135/src/jorvdrv_sii9135.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "tarnos/tarnos_regaccess.h"

// Serves one HDMI receiver per handle, taking handles from a fixed pool in this shared object,
// which also keeps the pool lock and the operations given to driver registration. Init has to
// succeed before a handle can be created. Commands then enter through Jorv_sii9135Control, which
// finds the handle, copies a register record if the command has one, takes the handle's lock and
// dispatches. The mode command runs reset, signal detection and formatter setup in that order,
// handing an AVI record from one to the next. It leaves the output off, so a start command has to
// follow it.
Jorv_Sii9135CommonObj gJorv_sii9135CommonObj;

namespace {

const Char *const kFile = "sii9135/src/jorvdrv_sii9135Api";

/* First page (base address). */
constexpr UInt8 REG_ID_FIRST = 0x00U; /* 0x00 .. 0x04: firmware version, chip id, revision */
constexpr UInt32 kNumIdRegs = 5U;
constexpr UInt8 REG_SYS_STATUS = 0x06U;  /* signal status */
constexpr UInt8 REG_SW_RESET = 0x05U;
constexpr UInt8 REG_SYS_CTRL1 = 0x08U;   /* power, pixel repetition */
constexpr UInt8 REG_PORT_SWITCH = 0x09U;
constexpr UInt8 REG_H_TOTAL_LO = 0x3AU;
constexpr UInt8 REG_V_TOTAL_LO = 0x3CU;
constexpr UInt8 REG_VID_CTRL = 0x48U;
constexpr UInt8 REG_VID_MODE2 = 0x49U;
constexpr UInt8 REG_VID_MODE1 = 0x4AU;
constexpr UInt8 REG_H_ACTIVE_LO = 0x4EU;
constexpr UInt8 REG_V_ACTIVE_LO = 0x50U;
constexpr UInt8 REG_VID_STAT = 0x55U;    /* bit 2: interlaced */
constexpr UInt8 REG_VID_AOF = 0x56U;
constexpr UInt8 REG_XCLK_LO = 0x6EU;     /* crystal-clock count of the line measurement */
/* Second page (base address + 4). */
constexpr UInt8 REG_PD_SYS = 0x3FU;      /* output and power-down control */
constexpr UInt8 REG_AVI_TYPE = 0x40U;    /* AVI InfoFrame 0x40 .. 0x52 */
constexpr UInt32 kNumAviRegs = 19U;

// The on and off values differ only in bit 6. The register is written whole, without a read first,
// so the other bits must stay equal in both constants.
constexpr UInt8 kPdSysOutputOn = 0xEDU;
constexpr UInt8 kPdSysOutputOff = 0xADU;
constexpr UInt8 kSysCtrl1Reset = 0x05U;
constexpr UInt8 kSwResetAll = 0x2FU;
constexpr UInt8 kSwResetRelease = 0x10U;
constexpr UInt8 kPortSwitchPort0 = 0x91U;
constexpr UInt32 kResetPauseTicks = 50U;

// Any one of bits 0, 1 and 4 is enough: GetVideoStatus compares the masked value with zero, so a
// status of 0x10 counts as a signal just as 0x13 does.
constexpr UInt32 kSignalMask = 0x13U; /* status bits that show a signal */
using VidStatInterlaced = Jorv_RegField<2, 1>;

// Ticks. With no signal, detection takes 100 + 4 x 250 = 1100 ticks, because the retry wait
// follows the last try as well. The reset pause of 50 brings the mode command to 1150 plus
// transfers, and the handle lock is held all that time.
constexpr UInt32 kDetectFirstWait = 100U;
constexpr UInt32 kDetectTries = 4U;
constexpr UInt32 kDetectRetryWait = 250U;

/* AVI InfoFrame fields. */
constexpr UInt8 kAviType = 0x82U;
constexpr UInt8 kAviVersion = 0x02U;
constexpr UInt8 kAviLength = 0x0DU;
using AviColorSpace = Jorv_RegField<5, 2>;   /* data byte 1 (register 0x44) */
using AviColorimetry = Jorv_RegField<6, 2>;  /* data byte 2 (register 0x45) */
using AviPixelRepeat = Jorv_RegField<0, 4>;  /* data byte 5 (register 0x48) */

/* Output formatter values. */
constexpr UInt32 kVidMode1Base = 0x30U;
constexpr UInt32 kVidMode2Base = 0x09U;
constexpr UInt32 kVidMode2NotRgb = 0x02U;
constexpr UInt32 kVidMode2RgbOut = 0x04U;
constexpr UInt32 kVidCtrlBt709 = 0x05U;
constexpr UInt32 kVidCtrlBt601 = 0x00U;
constexpr UInt32 kSysCtrl1Base = 0x05U;
using SysCtrl1RepeatA = Jorv_RegField<4, 2>;
using SysCtrl1RepeatB = Jorv_RegField<6, 2>;
constexpr UInt32 kVidAof = 0x05U;
// The largest value a two-bit repeat field can hold; the InfoFrame field has four bits and can
// name up to 15.
constexpr UInt32 kMaxPixelRepeat = 3U;

/* Crystal clock: the line time in microseconds is H x X x 1000 / 55,296,000. */
constexpr UInt64 kXclkScale = 55296000ULL;

constexpr UInt32 kMaxDevices = 2U; /* entries of the create record's address array */

// One pairing of input colour space and output format, with the bits it adds to the base values of
// the two video mode registers.
struct ColourRule {
    UInt32 colorSpace;
    UInt32 dataFormat;
    UInt32 mode1Bits;
    UInt32 mode2Bits;
};
// A pair without a row, such as colour space 0 with RGB output, keeps the base values. Keep each
// pair unique: the search does not stop at a match, so two rows for one pair would have their bits
// ORed together.
constexpr ColourRule kColourRules[] = {
    {0U, TRLX_DF_YUV422P, 0x8AU, 0U},
    {0U, TRLX_DF_YUV444P, 0x08U, 0U},
    {1U, TRLX_DF_YUV422P, 0x82U, 0U},
    {1U, TRLX_DF_RGB24_888, 0x00U, kVidMode2RgbOut},
    {2U, TRLX_DF_YUV422P, 0x80U, 0U},
    {2U, TRLX_DF_YUV444P, 0x04U, 0U},
    {2U, TRLX_DF_RGB24_888, 0x04U, kVidMode2RgbOut},
};

// The index is not checked here. Callers pass 0 or a number that validDevice has accepted;
// anything from kMaxDevices up would read past the address array.
UInt32 baseAddr(const Jorv_Sii9135Obj *obj, UInt32 deviceNum)
{
    return obj->createArgs.deviceI2cAddr[deviceNum]; /* checked whole at create */
}

Int32 readBase(const Jorv_Sii9135Obj *obj, const UInt8 *regs, UInt8 *vals, UInt32 n)
{
    return Jorv_deviceRead8(obj->createArgs.deviceI2cInstId, baseAddr(obj, 0U), regs, vals, n);
}

Int32 writeBase(const Jorv_Sii9135Obj *obj, const UInt8 *regs, const UInt8 *vals, UInt32 n)
{
    return Jorv_deviceWrite8(obj->createArgs.deviceI2cInstId, baseAddr(obj, 0U), regs, vals, n);
}

Int32 writeBase1(const Jorv_Sii9135Obj *obj, UInt8 reg, UInt8 val)
{
    return writeBase(obj, &reg, &val, 1U);
}

// The second page answers as its own I2C address: a receiver at 0x30 takes these writes at 0x34.
// Create has already checked that this sum is a valid address.
Int32 writePage1(const Jorv_Sii9135Obj *obj, UInt8 reg, UInt8 val)
{
    return Jorv_deviceWrite8(obj->createArgs.deviceI2cInstId, baseAddr(obj, 0U) + JORV_SII9135_PAGE1_OFFSET,
                             &reg, &val, 1U);
}

/* A device number the host names: below the devices at the port and within
 * the address array. */
Bool validDevice(const Jorv_Sii9135Obj *obj, UInt32 deviceNum)
{
    // Both bounds are needed. The device count comes from the host and is not limited at create,
    // so with a count of 9 device 5 passes the first test and only the second keeps it inside the
    // array. With a count of 0 even device 0 is refused here.
    return (deviceNum < obj->createArgs.numDevicesAtPort) && (deviceNum < kMaxDevices);
}

// Reads the five identification registers of the named device in one list. This is the only
// command besides the register ones that can address device 1.
Int32 chipId(Jorv_Sii9135Obj *obj, const Jorv_VideoDecoderChipIdParams *hostPrm, Jorv_VideoDecoderChipIdStatus *st)
{
    if ((NULL == hostPrm) || (NULL == st)) {
        JORV_ERRPRINT("EBADARGS: NULL chip id record\n");
        return TRLX_EBADARGS;
    }
    /* The host's record is read once: the number checked is the number used. */
    Jorv_VideoDecoderChipIdParams copy;
    memcpy(&copy, hostPrm, sizeof(copy));
    const Jorv_VideoDecoderChipIdParams *prm = &copy;
    if (!validDevice(obj, prm->deviceNum)) {
        JORV_ERRPRINT("EBADARGS: device %u not at this port\n", static_cast<unsigned>(prm->deviceNum));
        return TRLX_EBADARGS;
    }
    // Cleared only after the checks: a refused call leaves the host's status record as it was,
    // while a failed read leaves it all zero instead of showing an old chip id.
    memset(st, 0, sizeof(*st));
    UInt8 regs[kNumIdRegs];
    UInt8 vals[kNumIdRegs];
    for (UInt32 i = 0U; i < kNumIdRegs; i++) {
        regs[i] = static_cast<UInt8>(REG_ID_FIRST + i);
        vals[i] = 0U;
    }
    if (TRLX_SOK != Jorv_deviceRead8(obj->createArgs.deviceI2cInstId, baseAddr(obj, prm->deviceNum), regs, vals,
                                     kNumIdRegs)) {
        return TRLX_ETIMEOUT;
    }
    // The 16-bit values are stored low byte first: 0x35 in register 2 and 0x91 in register 3 give
    // chip id 0x9135.
    st->chipId = static_cast<UInt32>(vals[2]) + (256U * vals[3]);
    st->chipRevision = vals[4];
    st->firmwareVersion = static_cast<UInt32>(vals[0]) + (256U * vals[1]);
    return TRLX_SOK;
}

/* The host's register record, checked and copied before the handle lock
 * is taken: a refused list takes no lock and touches no register. */
Int32 checkRegRecord(const Jorv_Sii9135Obj *obj, const void *hostPrm, Jorv_VideoDecoderRegRdWrParams *prm)
{
    if (NULL == hostPrm) {
        JORV_ERRPRINT("EBADARGS: NULL register record\n");
        return TRLX_EBADARGS;
    }
    /* Read once: the device number and count checked are the ones used. */
    memcpy(prm, hostPrm, sizeof(*prm));
    if (!validDevice(obj, prm->deviceNum)) {
        JORV_ERRPRINT("EBADARGS: device %u\n", static_cast<unsigned>(prm->deviceNum));
        return TRLX_EBADARGS;
    }
    // The count and the array pointers are left to the device layer's check; a count of 0 or a
    // NULL address list comes back as TRLX_EBADARGS.
    return Jorv_deviceCheckRegCmd(prm);
}

/* The list's arrays are the host's: the device layer copies them through
 * the door (values of registers not read come back 0). */
Int32 regAccess(Jorv_Sii9135Obj *obj, const Jorv_VideoDecoderRegRdWrParams *prm, Bool isRead)
{
    const UInt32 dev = baseAddr(obj, prm->deviceNum);
    if (!isRead) {
        // The device layer's status is returned as it is, so a receiver that does not answer shows
        // here as TRLX_EFAIL and not as TRLX_ETIMEOUT.
        return Jorv_deviceHostWrite8(obj->createArgs.deviceI2cInstId, dev, prm->regAddr, prm->regValue8,
                                     prm->numRegs);
    }
    return Jorv_deviceHostRead8(obj->createArgs.deviceI2cInstId, dev, prm->regAddr, prm->regValue8, prm->numRegs);
}

// Runs the whole mode change under the caller's handle lock. A failed step ends it at once with
// the receiver as that step left it; nothing is rolled back.
Int32 setVideoMode(Jorv_Sii9135Obj *obj, const Jorv_VideoDecoderVideoModeParams *hostPrm)
{
    if (NULL == hostPrm) {
        JORV_ERRPRINT("EBADARGS: NULL video mode record\n");
        return TRLX_EBADARGS;
    }
    /* One copy: a record the host rewrites during the signal wait cannot
     * mix two modes. */
    Jorv_VideoDecoderVideoModeParams copy;
    memcpy(&copy, hostPrm, sizeof(copy));
    const Jorv_VideoDecoderVideoModeParams *prm = &copy;
    // The NULL check comes before this, so a missing record does not disturb a running picture.
    // The reset also switches the output off, and nothing later in this method switches it on
    // again.
    Int32 status = Jorv_sii9135Reset(obj);
    if (TRLX_SOK != status) {
        return status;
    }
    Jorv_Sii9135AviInfoFrame avi;
    memset(&avi, 0, sizeof avi);
    status = Jorv_sii9135DetectVideo(obj, &avi);
    if (TRLX_SOK != status) {
        return status;
    }
    // This has to follow detection, which sets pixelRepeat to 0 on success; an earlier assignment
    // would be lost. Standards not listed keep that 0.
    switch (prm->standard) {
    case TRLX_STD_NTSC:
    case TRLX_STD_PAL:
    case TRLX_STD_480I:
    case TRLX_STD_576I:
    case TRLX_STD_D1:
        avi.pixelRepeat = 1U; /* SD pixels are sent twice over HDMI */
        break;
    default:
        break;
    }
    return Jorv_sii9135SetupVideo(obj, &avi, prm);
}

/* regs: the checked copy of a register command's record. */
Int32 control(Jorv_Sii9135Obj *obj, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs,
              const Jorv_VideoDecoderRegRdWrParams *regs)
{
    switch (cmd) {
    case TRLX_CMD_START:
        return (TRLX_SOK == writePage1(obj, REG_PD_SYS, kPdSysOutputOn)) ? TRLX_SOK : TRLX_ETIMEOUT;
    case TRLX_CMD_STOP:
        return Jorv_sii9135OutputEnable(obj, 0U);
    case JORV_VIDDEC_CMD_GET_CHIP_ID:
        return chipId(obj, static_cast<const Jorv_VideoDecoderChipIdParams *>(cmdArgs),
                      static_cast<Jorv_VideoDecoderChipIdStatus *>(cmdStatusArgs));
    case JORV_VIDDEC_CMD_RESET:
        return Jorv_sii9135Reset(obj);
    case JORV_VIDDEC_CMD_SET_VIDEO_MODE:
        return setVideoMode(obj, static_cast<const Jorv_VideoDecoderVideoModeParams *>(cmdArgs));
    case JORV_VIDDEC_CMD_GET_VIDEO_STATUS:
        return Jorv_sii9135GetVideoStatus(obj, static_cast<const Jorv_VideoDecoderVideoStatusParams *>(cmdArgs),
                                          static_cast<Jorv_VideoDecoderVideoStatus *>(cmdStatusArgs));
    case JORV_VIDDEC_CMD_REG_WRITE:
        // The record is filled in only for the two register commands; for the others the caller
        // passes zeros.
        return regAccess(obj, regs, false);
    case JORV_VIDDEC_CMD_REG_READ:
        return regAccess(obj, regs, true);
    default:
        return TRLX_EUNSUPPORTED_CMD;
    }
}

// Joins two neighbouring bytes, low byte first: 0x98 and 0x08 give 0x0898, which is 2200. The
// caller makes sure that at + 1 is still inside the array.
UInt32 pair16(const UInt8 *v, UInt32 at)
{
    return static_cast<UInt32>(v[at]) | (static_cast<UInt32>(v[at + 1U]) << 8);
}

/* Device 0 answers at its base address and at the second page (+4), both
 * 7-bit addresses; device 1, which the chip-id and register commands may
 * name, at its base address. */
Bool addressesAreValid(const Jorv_VideoDecoderCreateParams &args)
{
    if (!Jorv_deviceI2cAddrIsValid(args.deviceI2cAddr[0]) ||
        !Jorv_deviceI2cAddrIsValid(args.deviceI2cAddr[0] + JORV_SII9135_PAGE1_OFFSET)) {
        return FALSE;
    }
    // The second address counts only when the host claims two or more devices. With a count of 0
    // or 1 it may hold anything, since validDevice then refuses device 1.
    return (args.numDevicesAtPort < kMaxDevices) || Jorv_deviceI2cAddrIsValid(args.deviceI2cAddr[1]);
}

// The id here must be the one that Create hands to Jorv_drvCreateArgs. The NULL entries are
// operations this driver does not offer.
constexpr TRLX_DrvOps kDrvOps = {JORV_DRVID_SII9135, Jorv_sii9135Create, Jorv_sii9135Delete, Jorv_sii9135Control,
                                  NULL, NULL, NULL, NULL};

} // namespace

// Sets up the pool lock and registers the operations through the shared skeleton. A second call
// while the driver is registered returns TRLX_EDRIVER_INUSE and leaves the first setup alone.
Int32 Jorv_sii9135Init(void)
{
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    const Int32 status = Jorv_drvInit(&gJorv_sii9135CommonObj, &gJorv_sii9135CommonObj.lock,
                                      &gJorv_sii9135CommonObj.trlvDrvOps, &kDrvOps, &step);
    // The step tells where the setup stopped. Only a lock that could not be made or a refused
    // registration prints the line; other failures are reported by the status alone.
    if ((JORV_DRV_INIT_NO_LOCK == step) || (JORV_DRV_INIT_NO_REGISTER == step)) {
        Jorv_printf(" ERROR %s:%s:%d !!!\n", kFile, "Jorv_sii9135Init", __LINE__);
    }
    return status;
}

// Checks the host's record, then takes a free object from the pool and keeps the record in it. The
// receiver is not addressed here, so a chip that is missing shows up only at the first command.
Tdrv_Handle Jorv_sii9135Create(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbParams)
{
    (void)tdmCbParams;
    // Without a status record there is nowhere to put a reason, so the caller gets just the NULL
    // handle.
    if (NULL == createStatusArgs) {
        return NULL;
    }
    Jorv_VideoDecoderCreateStatus *status = static_cast<Jorv_VideoDecoderCreateStatus *>(createStatusArgs);
    status->retVal = TRLX_SOK;
    /* Checked and kept from one copy of the host's record. */
    Jorv_VideoDecoderCreateParams args;
    if (TRLX_SOK != Jorv_drvCreateArgs(JORV_DRVID_SII9135, drvId, instanceId, createArgs, &args)) {
        JORV_ERRPRINT("EBADARGS: wrong driver or instance id, or no create record\n");
        status->retVal = TRLX_EBADARGS;
        return NULL;
    }
    // Every later transfer uses the stored bus and addresses without checking them again, so a bad
    // value has to be stopped here, before a pool entry is taken.
    if ((args.deviceI2cInstId >= JORV_DEVICE_MAX_I2C_INST) || !addressesAreValid(args)) {
        JORV_ERRPRINT("EINVALID_PARAMS: I2C bus %u address 0x%x / 0x%x\n", static_cast<unsigned>(args.deviceI2cInstId),
                      static_cast<unsigned>(args.deviceI2cAddr[0]), static_cast<unsigned>(args.deviceI2cAddr[1]));
        status->retVal = TRLX_EINVALID_PARAMS;
        return NULL;
    }
    Jorv_Sii9135Obj *obj = Jorv_drvPoolAlloc(gJorv_sii9135CommonObj.lock, gJorv_sii9135CommonObj.sii9135Obj);
    if (NULL == obj) {
        JORV_ERRPRINT("EALLOC: no free receiver handle\n");
        status->retVal = TRLX_EALLOC;
        return NULL;
    }
    obj->createArgs = args;
    return obj;
}

// Gives the object back to the pool, where a later create can hand out the same pointer again. A
// handle the pool does not recognise, NULL included, is refused.
Int32 Jorv_sii9135Delete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    const Int32 status = Jorv_drvPoolDelete(gJorv_sii9135CommonObj.lock, gJorv_sii9135CommonObj.sii9135Obj, handle);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EBADARGS: not a receiver handle\n");
    }
    return status;
}

// The entry for all commands. Refusals that need no lock come first; the command itself then runs
// with the handle's lock held until it returns, so a mode change keeps other commands on this
// handle waiting for more than a second's worth of polling ticks.
Int32 Jorv_sii9135Control(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    Jorv_Sii9135Obj *obj = Jorv_drvPoolCreated(gJorv_sii9135CommonObj.sii9135Obj, handle);
    if (NULL == obj) {
        JORV_ERRPRINT("EBADARGS: not an open receiver handle\n");
        return TRLX_EBADARGS;
    }
    Jorv_VideoDecoderRegRdWrParams regs;
    // Zeroed so that commands without a register record do not pass on uninitialised memory.
    memset(&regs, 0, sizeof(regs));
    if ((JORV_VIDDEC_CMD_REG_WRITE == cmd) || (JORV_VIDDEC_CMD_REG_READ == cmd)) {
        const Int32 status = checkRegRecord(obj, cmdArgs, &regs);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    Tarnos_SemLock lock(obj->lock);
    return control(obj, cmd, cmdArgs, cmdStatusArgs, &regs);
}

Int32 Jorv_sii9135OutputEnable(Jorv_Sii9135Obj *pObj, UInt32 enable)
{
    const UInt8 value = (0U != enable) ? kPdSysOutputOn : kPdSysOutputOff;
    return (TRLX_SOK == writePage1(pObj, REG_PD_SYS, value)) ? TRLX_SOK : TRLX_ETIMEOUT;
}

// Output off, software reset asserted, pause, reset released, port 0 selected. Each step needs the
// one before it, and the first failed transfer ends the sequence, which can leave the reset
// asserted.
Int32 Jorv_sii9135Reset(Jorv_Sii9135Obj *pObj)
{
    Int32 status = Jorv_sii9135OutputEnable(pObj, 0U);
    if (TRLX_SOK != status) {
        return status;
    }
    UInt8 reg = REG_SYS_CTRL1;
    UInt8 unused = 0U;
    // The short-circuit keeps the order: a failed read stops the sequence before any first-page
    // register is written. The value read is not used.
    if ((TRLX_SOK != readBase(pObj, &reg, &unused, 1U)) ||
        (TRLX_SOK != writeBase1(pObj, REG_SYS_CTRL1, kSysCtrl1Reset)) ||
        (TRLX_SOK != writeBase1(pObj, REG_SW_RESET, kSwResetAll))) {
        return TRLX_ETIMEOUT;
    }
    // The reset bits stay asserted for this long before the release below. The task sleeps, so
    // this can only run in task context.
    Task_sleep(kResetPauseTicks);
    if ((TRLX_SOK != writeBase1(pObj, REG_SW_RESET, kSwResetRelease)) ||
        (TRLX_SOK != writeBase1(pObj, REG_PORT_SWITCH, kPortSwitchPort0))) {
        return TRLX_ETIMEOUT;
    }
    return TRLX_SOK;
}

// Fetches all timing registers and the signal status in one list, then derives the frame time. The
// parameter record has to be present, but its contents are not looked at.
Int32 Jorv_sii9135GetVideoStatus(Jorv_Sii9135Obj *pObj, const Jorv_VideoDecoderVideoStatusParams *pPrm,
                                 Jorv_VideoDecoderVideoStatus *pStatus)
{
    if ((NULL == pPrm) || (NULL == pStatus)) {
        JORV_ERRPRINT("EBADARGS: NULL video status record\n");
        return TRLX_EBADARGS;
    }
    memset(pStatus, 0, sizeof(*pStatus));
    // The order fixes the indexes used below: each 16-bit value takes two neighbouring places, low
    // byte first, with the interlace flag at 10 and the signal status at 11.
    static const UInt8 regs[12] = {REG_H_TOTAL_LO,  REG_H_TOTAL_LO + 1U, REG_V_TOTAL_LO,  REG_V_TOTAL_LO + 1U,
                                   REG_H_ACTIVE_LO, REG_H_ACTIVE_LO + 1U, REG_V_ACTIVE_LO, REG_V_ACTIVE_LO + 1U,
                                   REG_XCLK_LO,     REG_XCLK_LO + 1U,    REG_VID_STAT,    REG_SYS_STATUS};
    UInt8 v[12];
    memset(v, 0, sizeof v);
    if (TRLX_SOK != readBase(pObj, regs, v, 12U)) {
        return TRLX_ETIMEOUT;
    }
    if (0U == (v[11] & kSignalMask)) {
        return TRLX_SOK; /* no signal: all zeros */
    }
    // Widened before the multiplication. Even with all three fields at 0xFFFF the product with
    // 1000 is about 2.8e17, which fits in 64 bits.
    const UInt64 hTotal = pair16(v, 0U);
    const UInt64 vTotal = pair16(v, 2U);
    const UInt64 xclk = pair16(v, 8U);
    pStatus->isVideoDetect = 1U;
    pStatus->isInterlaced = VidStatInterlaced::get(v[10]);
    pStatus->frameWidth = pair16(v, 4U);
    pStatus->frameHeight = pair16(v, 6U);
    /* Frame time in microseconds, in 64 bits: the 16-bit fields' product
     * overflows 32 bits, and dividing last keeps the fraction of each line. */
    const UInt64 us = (vTotal * hTotal * xclk * 1000ULL) / kXclkScale;
    // The largest field values give about 5.09e9 microseconds, more than the 32-bit field holds,
    // so the result is held at the maximum instead of wrapping to a small number.
    pStatus->frameInterval = (us > 0xFFFFFFFFULL) ? 0xFFFFFFFFU : static_cast<UInt32>(us);
    return TRLX_SOK;
}

// Fills the three fields only when the InfoFrame header matches. Otherwise the record keeps what
// the caller put there and the result is still TRLX_SOK, so the caller must initialise it first.
Int32 Jorv_sii9135ReadAviInfo(Jorv_Sii9135Obj *pObj, Jorv_Sii9135AviInfoFrame *aviInfo)
{
    if (NULL == aviInfo) {
        return TRLX_EBADARGS;
    }
    UInt8 regs[kNumAviRegs];
    UInt8 v[kNumAviRegs];
    for (UInt32 i = 0U; i < kNumAviRegs; i++) {
        regs[i] = static_cast<UInt8>(REG_AVI_TYPE + i);
        v[i] = 0U;
    }
    if (TRLX_SOK != Jorv_deviceRead8(pObj->createArgs.deviceI2cInstId, baseAddr(pObj, 0U) + JORV_SII9135_PAGE1_OFFSET,
                                     regs, v, kNumAviRegs)) {
        return TRLX_ETIMEOUT;
    }
    // The index is the offset from register 0x40. Type, version and length take 0 to 2 and the
    // checksum takes 3, so data byte 1 is at index 4 and data byte 5 at index 8.
    if ((kAviType == v[0]) && (kAviVersion == v[1]) && (kAviLength == v[2])) {
        aviInfo->colorSpace = AviColorSpace::get(v[4]);
        aviInfo->colorImetric = AviColorimetry::get(v[5]);
        aviInfo->pixelRepeat = AviPixelRepeat::get(v[8]);
    }
    return TRLX_SOK;
}

// Polls until a signal shows or the tries run out. Running out is not an error: the receiver is
// then programmed anyway, and only a failed transfer makes this fail.
Int32 Jorv_sii9135DetectVideo(Jorv_Sii9135Obj *pObj, Jorv_Sii9135AviInfoFrame *aviInfo)
{
    if (NULL == aviInfo) {
        return TRLX_EBADARGS;
    }
    Task_sleep(kDetectFirstWait);
    const Jorv_VideoDecoderVideoStatusParams prm = {0U};
    Jorv_VideoDecoderVideoStatus st;
    for (UInt32 attempt = 0U; attempt < kDetectTries; attempt++) {
        const Int32 status = Jorv_sii9135GetVideoStatus(pObj, &prm, &st);
        if (TRLX_SOK != status) {
            return status;
        }
        if (0U != st.isVideoDetect) {
            break;
        }
        Task_sleep(kDetectRetryWait);
    }
    // Every field it could fill is overwritten below, so what counts here is its status: a failed
    // transfer still ends the mode command.
    const Int32 status = Jorv_sii9135ReadAviInfo(pObj, aviInfo);
    if (TRLX_SOK != status) {
        return status;
    }
    /* The output is programmed for RGB BT.709 without repetition whatever
     * the InfoFrame said. */
    aviInfo->colorSpace = 0U;
    aviInfo->colorImetric = 2U;
    aviInfo->pixelRepeat = 0U;
    return TRLX_SOK;
}

// Works out five register values from the AVI record and the requested output format and writes
// them in one list. For YUV422P with colour space 0 and one repeat they are 0xBA, 0x0B, 0x05, 0x55
// and 0x05.
Int32 Jorv_sii9135SetupVideo(Jorv_Sii9135Obj *pObj, const Jorv_Sii9135AviInfoFrame *aviInfo,
                             const Jorv_VideoDecoderVideoModeParams *pPrm)
{
    if ((NULL == aviInfo) || (NULL == pPrm)) {
        return TRLX_EBADARGS;
    }
    UInt32 mode1 = kVidMode1Base;
    UInt32 mode2 = kVidMode2Base;
    if (TRLX_DF_RGB24_888 != pPrm->videoDataFormat) {
        mode2 |= kVidMode2NotRgb;
    }
    // With colour space 0, YUV422P gives 0x30 | 0x8A = 0xBA in the first mode register, while
    // YUV444P gives 0x30 | 0x08 = 0x38.
    for (const ColourRule &r : kColourRules) {
        if ((r.colorSpace == aviInfo->colorSpace) && (r.dataFormat == pPrm->videoDataFormat)) {
            mode1 |= r.mode1Bits;
            mode2 |= r.mode2Bits;
        }
    }
    // Only colorimetry 1 selects BT.601; 0, 2 and 3 all fall to BT.709.
    const UInt32 vidCtrl = (1U == aviInfo->colorImetric) ? kVidCtrlBt601 : kVidCtrlBt709;
    // A repeat count too large for the two-bit fields is treated as no repetition, since cutting
    // it down to two bits would program a different count.
    const UInt32 p = (aviInfo->pixelRepeat > kMaxPixelRepeat) ? 0U : aviInfo->pixelRepeat;
    // The same count goes into both fields: 1 gives 0x05 | 0x10 | 0x40 = 0x55. The reset wrote
    // 0x05 to this register, so the repetition has to be set again after each reset.
    const UInt32 sysCtrl1 = SysCtrl1RepeatB::set(SysCtrl1RepeatA::set(kSysCtrl1Base, p), p);

    static const UInt8 regs[5] = {REG_VID_MODE1, REG_VID_MODE2, REG_VID_CTRL, REG_SYS_CTRL1, REG_VID_AOF};
    const UInt8 vals[5] = {static_cast<UInt8>(mode1), static_cast<UInt8>(mode2), static_cast<UInt8>(vidCtrl),
                           static_cast<UInt8>(sysCtrl1), static_cast<UInt8>(kVidAof)};
    return (TRLX_SOK == writeBase(pObj, regs, vals, 5U)) ? TRLX_SOK : TRLX_ETIMEOUT;
}
