/*
 * Four-channel video decoder driver: registration, handles and the control
 * dispatch. The register sequences are in jorv_quadecI2c.cpp.
 *
 * Every host record is checked (and copied) before any lock is taken or any
 * register is touched: a refused command leaves the devices and the locks
 * alone. Device and channel numbers are checked against the devices present
 * at the port, so no access ever goes to an address that is not there.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "devices/quadec/src/jorv_quadecPriv.h"
#include "devices/src/jorv_device.h"
#include "drvmgr/src/trlx_drvSkeleton.h"

// Turns registered driver calls into checked operations on a pool of handle objects.
// Jorv_quadecInit hands the table kDrvOps to the common driver code, after which create, control
// and delete arrive through its pointers. Create validates the port description before it takes an
// object from the pool. Control finds the object again, lets checkCommand fill a local CmdRecord,
// and then holds the handle lock while runCommand passes that copy on. The two switch statements
// must stay in step, because the second trusts the record member and the numbers that the first
// has checked. The common object with its lock and pool is shared by all handles.
Jorv_QuadecCommonObj gJorv_quadecCommonObj;

// The shared pool helpers work with the JORV_DRV_OBJ values while the object type has names of its
// own, so a change to one set alone must stop the build.
static_assert((JORV_QUADEC_OBJ_FREE == JORV_DRV_OBJ_FREE) && (JORV_QUADEC_OBJ_CREATED == JORV_DRV_OBJ_CREATED),
              "the handle states are the pool's");

namespace {

/* Largest register list of a host register command (the device has 256). */

/* The command's records, copied from the host once they are checked. */
union CmdRecord {
    // The members share storage, so just the one belonging to the current command holds meaning.
    // START, STOP and RESET fill none of them.
    Jorv_VideoDecoderChipIdParams chipId;
    Jorv_VideoDecoderVideoModeParams mode;
    Jorv_VideoDecoderVideoStatusParams status;
    Jorv_VideoDecoderColorParams color;
    Jorv_VideoDecoderRegRdWrParams regs;
    Jorv_QuadecVideoNfParams nf;
    Jorv_QuadecAudioModeParams audio;
};

// Valid numbers run from 0 to numDevicesAtPort - 1. A port created with zero devices therefore
// refuses each device number, 0 included.
Int32 checkDevice(const Jorv_QuadecObj *obj, UInt32 deviceNum)
{
    if (deviceNum >= obj->createArgs.numDevicesAtPort) {
        JORV_ERRPRINT("EBADARGS: device %u of a port with %u devices\n", (unsigned)deviceNum,
                      (unsigned)obj->createArgs.numDevicesAtPort);
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

// Two limits with two different codes: a number beyond the driver's channel range gives
// TRLX_EBADARGS, while one in range whose device is absent gives TRLX_EINVALID_PARAMS. With four
// channels per device and one device at the port, channel 5 maps to device 1 and gets the second
// code.
Int32 checkChannel(const Jorv_QuadecObj *obj, UInt32 channelNum)
{
    if (channelNum >= JORV_QUADEC_MAX_CHANNELS) {
        JORV_ERRPRINT("EBADARGS: channel %u out of range\n", (unsigned)channelNum);
        return TRLX_EBADARGS;
    }
    if ((channelNum / JORV_QUADEC_CH_PER_DEVICE) >= obj->createArgs.numDevicesAtPort) {
        JORV_ERRPRINT("EINVALID_PARAMS: channel %u: no device %u at the port\n", (unsigned)channelNum,
                      (unsigned)(channelNum / JORV_QUADEC_CH_PER_DEVICE));
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_SOK;
}

// Tests for NULL alone; the size and content of the record remain the caller's responsibility.
Int32 needRecord(const void *rec)
{
    if (NULL == rec) {
        JORV_ERRPRINT("EBADARGS: NULL command record\n");
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

/* Checks a command and copies its argument record: TRLX_SOK or the refusal. */
Int32 checkCommand(const Jorv_QuadecObj *obj, UInt32 cmd, const void *cmdArgs, void *cmdStatusArgs, CmdRecord *rec)
{
    Int32 status = TRLX_SOK;
    switch (cmd) {
    // These act on the whole port and carry no record, so cmdArgs may be NULL here.
    case TRLX_CMD_START:
    case TRLX_CMD_STOP:
    case JORV_VIDDEC_CMD_RESET:
        break;
    case JORV_VIDDEC_CMD_GET_CHIP_ID:
        status = needRecord(cmdArgs);
        if (TRLX_SOK == status) {
            status = needRecord(cmdStatusArgs);
        }
        if (TRLX_SOK == status) {
            // The copy has to come before the clearing below: if the host passes the same memory
            // for both records, the device number would otherwise be lost.
            memcpy(&rec->chipId, cmdArgs, sizeof(rec->chipId));
            memset(cmdStatusArgs, 0, sizeof(Jorv_VideoDecoderChipIdStatus));
            // The status record is already zero at this point, so a refused device number still
            // leaves the host with defined contents.
            status = checkDevice(obj, rec->chipId.deviceNum);
        }
        break;
    case JORV_VIDDEC_CMD_SET_VIDEO_MODE:
        status = needRecord(cmdArgs);
        if (TRLX_SOK == status) {
            // The mode record is applied to all devices of the port, so there is no device or
            // channel number to check.
            memcpy(&rec->mode, cmdArgs, sizeof(rec->mode));
        }
        break;
    case JORV_VIDDEC_CMD_GET_VIDEO_STATUS:
        status = needRecord(cmdArgs);
        if (TRLX_SOK == status) {
            status = needRecord(cmdStatusArgs);
        }
        if (TRLX_SOK == status) {
            // Same order as for the chip id: copy the arguments, clear the status, then judge the
            // channel.
            memcpy(&rec->status, cmdArgs, sizeof(rec->status));
            memset(cmdStatusArgs, 0, sizeof(Jorv_VideoDecoderVideoStatus));
            status = checkChannel(obj, rec->status.channelNum);
        }
        break;
    case JORV_VIDDEC_CMD_SET_VIDEO_COLOR:
        status = needRecord(cmdArgs);
        if (TRLX_SOK == status) {
            memcpy(&rec->color, cmdArgs, sizeof(rec->color));
            status = checkChannel(obj, rec->color.channelNum);
        }
        break;
    case JORV_VIDDEC_CMD_REG_WRITE:
    case JORV_VIDDEC_CMD_REG_READ:
        status = needRecord(cmdArgs);
        if (TRLX_SOK == status) {
            memcpy(&rec->regs, cmdArgs, sizeof(rec->regs));
            status = checkDevice(obj, rec->regs.deviceNum);
        }
        /* The arrays are the host's: checked here, copied through the door
         * when the command runs. */
        if (TRLX_SOK == status) {
            // Reached only with a valid device number. The copied record still points to the
            // host's arrays, so those must stay valid until runCommand has finished with them.
            status = Jorv_deviceCheckRegCmd(&rec->regs);
        }
        break;
    case JORV_QUADEC_CMD_SET_VIDEO_NF:
        status = needRecord(cmdArgs);
        if (TRLX_SOK == status) {
            memcpy(&rec->nf, cmdArgs, sizeof(rec->nf));
            status = checkChannel(obj, rec->nf.channelNum);
        }
        break;
    case JORV_QUADEC_CMD_SET_AUDIO_MODE:
        status = needRecord(cmdArgs);
        if (TRLX_SOK == status) {
            memcpy(&rec->audio, cmdArgs, sizeof(rec->audio));
            status = checkDevice(obj, rec->audio.deviceNum);
        }
        break;
    // An unknown command ends here, before the handle lock is taken.
    default:
        JORV_ERRPRINT("UNSUPPORTED_CMD: 0x%08x\n", (unsigned)cmd);
        status = TRLX_EUNSUPPORTED_CMD;
        break;
    }
    return status;
}

// Expects the handle lock to be held and the record to have passed checkCommand with the same cmd.
// The status pointer is used by the two queries only, and checkCommand has refused NULL for both.
Int32 runCommand(Jorv_QuadecObj *obj, UInt32 cmd, const CmdRecord *rec, void *cmdStatusArgs)
{
    switch (cmd) {
    case TRLX_CMD_START:
        return Jorv_quadecOutputEnable(obj, TRUE);
    case TRLX_CMD_STOP:
        return Jorv_quadecOutputEnable(obj, FALSE);
    case JORV_VIDDEC_CMD_RESET:
        return Jorv_quadecReset(obj);
    case JORV_VIDDEC_CMD_GET_CHIP_ID:
        return Jorv_quadecGetChipId(obj, &rec->chipId, static_cast<Jorv_VideoDecoderChipIdStatus *>(cmdStatusArgs));
    case JORV_VIDDEC_CMD_SET_VIDEO_MODE:
        return Jorv_quadecSetVideoMode(obj, &rec->mode);
    case JORV_VIDDEC_CMD_GET_VIDEO_STATUS:
        return Jorv_quadecGetVideoStatus(obj, &rec->status,
                                         static_cast<Jorv_VideoDecoderVideoStatus *>(cmdStatusArgs));
    case JORV_VIDDEC_CMD_SET_VIDEO_COLOR:
        return Jorv_quadecSetVideoColor(obj, &rec->color);
    case JORV_VIDDEC_CMD_REG_WRITE:
        // The host's list goes straight to the device, without a channel select in front. Which
        // channels a register write reaches therefore depends on the select value left by an
        // earlier command or included in the list.
        return Jorv_deviceHostWrite8(obj->createArgs.deviceI2cInstId, Jorv_quadecDevAddr(obj, rec->regs.deviceNum),
                                     rec->regs.regAddr, rec->regs.regValue8, rec->regs.numRegs);
    case JORV_VIDDEC_CMD_REG_READ:
        // The values read go into the array named by the argument record, so cmdStatusArgs is not
        // used for this command.
        return Jorv_deviceHostRead8(obj->createArgs.deviceI2cInstId, Jorv_quadecDevAddr(obj, rec->regs.deviceNum),
                                    rec->regs.regAddr, rec->regs.regValue8, rec->regs.numRegs);
    case JORV_QUADEC_CMD_SET_VIDEO_NF:
        return Jorv_quadecSetVideoNf(obj, &rec->nf);
    case JORV_QUADEC_CMD_SET_AUDIO_MODE:
        return Jorv_quadecSetAudioMode(obj, &rec->audio);
    // Catches a command that was added to checkCommand but not to this switch.
    default:
        return TRLX_EUNSUPPORTED_CMD;
    }
}

// Positional table: driver id, create, delete, control, then four entries this driver does not
// provide. It has static storage, so its address stays valid after Jorv_quadecInit returns.
constexpr TRLX_DrvOps kDrvOps = {JORV_DRVID_QUADEC, Jorv_quadecCreate, Jorv_quadecDelete, Jorv_quadecControl,
                                  NULL, NULL, NULL, NULL};

} // namespace

Int32 Jorv_quadecInit(void)
{
    // Starts as done, so the message below appears only if Jorv_drvInit reports one of the two
    // failing steps.
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    const Int32 status = Jorv_drvInit(&gJorv_quadecCommonObj, &gJorv_quadecCommonObj.lock,
                                      &gJorv_quadecCommonObj.trlvDrvOps, &kDrvOps, &step);
    if ((JORV_DRV_INIT_NO_LOCK == step) || (JORV_DRV_INIT_NO_REGISTER == step)) {
        Jorv_printf(" ERROR %s:%s:%d !!!\n", __func__, __FILE__, __LINE__);
    }
    return status;
}

// Returns the pool object as the handle, or NULL with the reason in retVal. Without a status
// record there is nowhere to put a reason, so that case returns NULL alone.
Tdrv_Handle Jorv_quadecCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                              const TRLX_DrvCbParams *tdmCbParams)
{
    (void)tdmCbParams;
    if (NULL == createStatusArgs) {
        return NULL;
    }
    Jorv_VideoDecoderCreateStatus *st = static_cast<Jorv_VideoDecoderCreateStatus *>(createStatusArgs);
    st->retVal = TRLX_SOK;
    Jorv_VideoDecoderCreateParams prms;
    // Fills the local prms, and the checks that follow work on it and not on the host's record.
    if (TRLX_SOK != Jorv_drvCreateArgs(JORV_DRVID_QUADEC, drvId, instanceId, createArgs, &prms)) {
        st->retVal = TRLX_EBADARGS;
        return NULL;
    }
    // The device count must be limited before the loop below uses it to index deviceI2cAddr. A
    // count of zero passes.
    if ((prms.deviceI2cInstId >= JORV_QUADEC_MAX_I2C_INST) ||
        (prms.numDevicesAtPort > JORV_VIDEO_DECODER_MAX_DEVICES)) {
        st->retVal = TRLX_EINVALID_PARAMS;
        return NULL;
    }
    /* Every device the port has needs a real 7-bit address: address 0 is
     * the general call, which would reach every device on the bus. */
    for (UInt32 dev = 0U; dev < prms.numDevicesAtPort; dev++) {
        const UInt32 addr = prms.deviceI2cAddr[dev];
        if (!Jorv_deviceI2cAddrIsValid(addr)) {
            JORV_ERRPRINT("EINVALID_PARAMS: device %u at I2C address 0x%x\n", (unsigned)dev, (unsigned)addr);
            st->retVal = TRLX_EINVALID_PARAMS;
            return NULL;
        }
    }
    // Taken last, so none of the refusals above has an object to give back.
    Jorv_QuadecObj *obj = Jorv_drvPoolAlloc(gJorv_quadecCommonObj.lock, gJorv_quadecCommonObj.quadecObj);
    if (NULL == obj) {
        st->retVal = TRLX_EALLOC;
        return NULL;
    }
    obj->createArgs = prms;
    return obj;
}

Int32 Jorv_quadecDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    return Jorv_drvPoolDelete(gJorv_quadecCommonObj.lock, gJorv_quadecCommonObj.quadecObj, handle);
}

// Resolve the handle, check, lock, run: the order matters because a refusal in the first two steps
// returns without waiting for a command that is still running on the handle.
Int32 Jorv_quadecControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    Jorv_QuadecObj *obj = Jorv_drvPoolCreated(gJorv_quadecCommonObj.quadecObj, handle);
    if (NULL == obj) {
        return TRLX_EBADARGS;
    }
    CmdRecord rec;
    // Clears the whole union, so the commands that fill no member still pass defined bytes on.
    memset(&rec, 0, sizeof(rec));
    Int32 status = checkCommand(obj, cmd, cmdArgs, cmdStatusArgs, &rec);
    if (TRLX_SOK != status) {
        return status;
    }
    // Held until the return, through all bus transfers and sleeps of the command. Commands on one
    // handle thus run one after another, and a mode change with a patch download delays the next
    // one for its full length.
    Tarnos_SemLock lock(obj->lock);
    return runCommand(obj, cmd, &rec, cmdStatusArgs);
}
