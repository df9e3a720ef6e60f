/*
 * Register sequences of the four-channel video decoder: reset with the patch
 * download through the indirect window, video modes, status, outputs, noise
 * filter, audio, colour and chip id.
 *
 * Every sequence runs with the handle lock held; each Jorv_deviceRead8 /
 * Jorv_deviceWrite8 call carries one register list under the bus lock, so
 * other users of the bus get turns between the calls. "Last to first" walks
 * the devices from numDevicesAtPort - 1 down to 0.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "devices/quadec/src/jorv_quadecPriv.h"
#include "devices/src/jorv_device.h"

namespace {

// Translates port-level operations into lists of register and value pairs for each decoder. Most
// sequences first select the channels that the following writes reach, then send their list
// through writeRegs or read back through readRegs. Setting a video mode is the longest path: it
// resets the devices, stores the parameters in the object, programs the output registers,
// optionally applies the extended settings and ends with one more register per device. The stored
// parameters matter because the extended settings take the video system from the object.
// Operations on a port stop at the first failure and do not undo what earlier devices received.
UInt32 busOf(const Jorv_QuadecObj *pObj)
{
    return pObj->createArgs.deviceI2cInstId;
}

// Entry i of regs receives entry i of vals, so both arrays need at least n entries. The bus status
// comes back unchanged; several callers turn a nonzero one into TRLX_ETIMEOUT.
Int32 writeRegs(Jorv_QuadecObj *pObj, UInt32 devId, const UInt8 *regs, const UInt8 *vals, UInt32 n)
{
    return Jorv_deviceWrite8(busOf(pObj), Jorv_quadecDevAddr(pObj, devId), regs, vals, n);
}

Int32 readRegs(Jorv_QuadecObj *pObj, UInt32 devId, const UInt8 *regs, UInt8 *vals, UInt32 n)
{
    return Jorv_deviceRead8(busOf(pObj), Jorv_quadecDevAddr(pObj, devId), regs, vals, n);
}

Int32 writeReg(Jorv_QuadecObj *pObj, UInt32 devId, UInt8 reg, UInt8 val)
{
    return writeRegs(pObj, devId, &reg, &val, 1U);
}

/* Register 0xB0 fields from the standard: channel count and resolution. */
struct StdFormat {
    UInt32 standard;
    // A field code and not a count: 0, 1, 2 and 3 stand for one, two, four and eight channels.
    UInt8 channels;
    UInt8 resolution;
    // Set for the eight-channel formats, where outFormat marks the devices other than device 0.
    Bool cascade;
};
constexpr StdFormat kStdFormats[] = {
    {TRLX_STD_CIF, 0U, 3U, FALSE},
    {TRLX_STD_HALF_D1, 0U, 2U, FALSE},
    {TRLX_STD_D1, 0U, 0U, FALSE},
    {TRLX_STD_MUX_2CH_D1, 1U, 0U, FALSE},
    {TRLX_STD_MUX_4CH_D1, 2U, 0U, FALSE},
    {TRLX_STD_MUX_4CH_CIF, 2U, 3U, FALSE},
    {TRLX_STD_MUX_4CH_HALF_D1, 2U, 2U, FALSE},
    {TRLX_STD_MUX_8CH_CIF, 3U, 3U, TRUE},
    {TRLX_STD_MUX_8CH_HALF_D1, 3U, 2U, TRUE},
};
/* Every other standard is programmed as four-channel D1. */
constexpr StdFormat kStdOther = {0U, 2U, 0U, FALSE};

// Takes the first matching row. The reference points to static data, so callers may keep it. An
// unlisted standard is not an error but falls back to kStdOther, whose fields equal those of the
// TRLX_STD_MUX_4CH_D1 row.
const StdFormat &stdFormat(UInt32 standard)
{
    for (const StdFormat &f : kStdFormats) {
        if (f.standard == standard) {
            return f;
        }
    }
    return kStdOther;
}

// Combines the capture mode, the standard and the bus width into one register byte. Pixel
// multiplex with TRLX_STD_MUX_2CH_D1, for example, puts 1 into the interleave field, 1 into the
// channel field and 0 into the resolution field.
UInt8 outFormat(const Jorv_VideoDecoderVideoModeParams *pPrm, UInt32 devId)
{
    UInt32 interleave;
    switch (pPrm->videoCaptureMode) {
    case QUADEC_CAPT_MODE_SINGLE_CH_EMB_SYNC:
        interleave = 0U;
        break;
    case QUADEC_CAPT_MODE_PIXEL_MUX:
        interleave = 1U;
        break;
    case QUADEC_CAPT_MODE_LINE_MUX_SPLIT:
        interleave = 3U;
        break;
    // Any capture mode not named above, an unknown value included, is programmed as interleave 2.
    default:
        interleave = 2U;
        break;
    }
    const StdFormat &f = stdFormat(pPrm->standard);
    UInt32 v = QUADEC_OUT_FMT_INTERLEAVE::put(interleave) | QUADEC_OUT_FMT_CHANNELS::put(f.channels) |
               QUADEC_OUT_FMT_RESOLUTION::put(f.resolution);
    if (QUADEC_VIDEO_IF_MODE_16BIT == pPrm->videoIfMode) {
        v |= QUADEC_OUT_FMT_16BIT::put(1U);
    }
    // The only part that differs between devices. With TRLX_STD_MUX_8CH_CIF on a two-device port,
    // device 1 gets the cascade bit and device 0 the same byte without it.
    if (f.cascade && (0U != devId)) {
        v |= QUADEC_OUT_FMT_CASCADE::put(1U);
    }
    return static_cast<UInt8>(v);
}

UInt8 outOptions(const Jorv_VideoDecoderVideoModeParams *pPrm)
{
    UInt32 v = QUADEC_OUT_OPT_BASE;
    // Only the exact value 1 switches cropping on; 2, for instance, leaves it off.
    if (1U == pPrm->videoCropEnable) {
        v |= QUADEC_OUT_OPT_CROP;
    }
    if (QUADEC_CAPT_MODE_PIXEL_MUX == pPrm->videoCaptureMode) {
        v |= QUADEC_OUT_OPT_PIXMUX;
    }
    // Pixel multiplex matches here as well as above and so carries both option bits.
    if ((QUADEC_CAPT_MODE_SINGLE_CH_EMB_SYNC == pPrm->videoCaptureMode) ||
        (QUADEC_CAPT_MODE_PIXEL_MUX == pPrm->videoCaptureMode)) {
        v |= QUADEC_OUT_OPT_EMBEDDED;
    }
    return static_cast<UInt8>(v);
}

/* Chip id of one device: TRLX_SOK or TRLX_ETIMEOUT; the status is cleared first. */
Int32 readChipId(Jorv_QuadecObj *pObj, UInt32 devId, Jorv_VideoDecoderChipIdStatus *pStatus)
{
    memset(pStatus, 0, sizeof(*pStatus));
    static const UInt8 kRegs[] = {QUADEC_REG_CHIPID_HI, QUADEC_REG_CHIPID_LO, QUADEC_REG_REVISION,
                                  QUADEC_REG_FW_HI, QUADEC_REG_FW_LO};
    UInt8 v[sizeof(kRegs)] = {0U};
    // All five registers travel in one list. On failure the function returns before any field is
    // filled, so the record stays zero.
    if (0 != readRegs(pObj, devId, kRegs, v, sizeof(kRegs))) {
        return TRLX_ETIMEOUT;
    }
    // High byte first: 0x12 and 0x34 give 0x1234. The firmware version is joined the same way.
    pStatus->chipId = (static_cast<UInt32>(v[0]) << 8) | v[1];
    pStatus->chipRevision = v[2];
    pStatus->firmwareVersion = (static_cast<UInt32>(v[3]) << 8) | v[4];
    return TRLX_SOK;
}

/* Downloads the patch into one device and starts it. */
Int32 resetDevice(Jorv_QuadecObj *pObj, UInt32 devId)
{
    const UInt32 addr = Jorv_quadecDevAddr(pObj, devId);
    if (TRLX_SOK != Jorv_quadecSelectWrite(pObj, devId)) {
        return TRLX_ETIMEOUT;
    }
    // Length 0 sets the window address alone, so the read that follows fetches the control byte
    // instead of changing it.
    if (TRLX_SOK != Jorv_quadecVbusWrite(pObj, devId, QUADEC_VBUS_CTRL_ADDR, 0U, 0U)) {
        return TRLX_ETIMEOUT;
    }
    const UInt8 dataReg = QUADEC_REG_VBUS_DATA;
    UInt8 ctrl = 0U;
    Int32 status = readRegs(pObj, devId, &dataReg, &ctrl, 1U);
    if (0 != status) {
        return status;
    }

    if (0U != (ctrl & QUADEC_CTRL_RUNNING)) {
        Jorv_printf(" QUADEC: 0x%02x: Patch is already running.\n", (unsigned)addr);
    } else {
        Jorv_printf(" QUADEC: 0x%02x: Downloading patch ... \n", (unsigned)addr);
        // Set the loading bit while keeping the other control bits, then move the window to the
        // patch area. The address must come last, as the chunks go wherever the window points.
        if ((TRLX_SOK != Jorv_quadecSelectWrite(pObj, devId)) ||
            (TRLX_SOK != Jorv_quadecVbusWrite(pObj, devId, QUADEC_VBUS_CTRL_ADDR,
                                              static_cast<UInt8>(ctrl | QUADEC_CTRL_LOADING), 1U)) ||
            (TRLX_SOK != Jorv_quadecVbusWrite(pObj, devId, QUADEC_VBUS_PATCH_ADDR, 0U, 0U))) {
            return TRLX_ETIMEOUT;
        }
        // Each entry names the same data register, so a list of n values feeds n patch bytes into
        // the window. The address is not written again between chunks; the download relies on the
        // window moving on by itself.
        UInt8 dataRegs[JORV_QUADEC_PATCH_CHUNK];
        memset(dataRegs, QUADEC_REG_VBUS_DATA_INC, sizeof(dataRegs));
        for (UInt32 at = 0U; at < JORV_QUADEC_PATCH_SIZE; at += JORV_QUADEC_PATCH_CHUNK) {
            const UInt32 left = JORV_QUADEC_PATCH_SIZE - at;
            // The last chunk may be short. A patch of 1000 bytes in chunks of 64 would take 15
            // full chunks, 960 bytes, and a final one of 40, which keeps the read inside the patch
            // array.
            const UInt32 n = (left < JORV_QUADEC_PATCH_CHUNK) ? left : JORV_QUADEC_PATCH_CHUNK;
            status = writeRegs(pObj, devId, dataRegs, &gJorv_quadecPatch.bytes[at], n);
            if (0 != status) {
                return status;
            }
        }
        // Started in two steps: running is set while loading is still on, then loading is cleared.
        // Both values are built from the control byte read before the download, so its remaining
        // bits survive.
        if ((TRLX_SOK != Jorv_quadecVbusWrite(pObj, devId, QUADEC_VBUS_CTRL_ADDR,
                                              static_cast<UInt8>(ctrl | QUADEC_CTRL_LOADING | QUADEC_CTRL_RUNNING),
                                              1U)) ||
            (TRLX_SOK != Jorv_quadecVbusWrite(pObj, devId, QUADEC_VBUS_CTRL_ADDR,
                                              static_cast<UInt8>((ctrl | QUADEC_CTRL_RUNNING) &
                                                                 ~QUADEC_CTRL_LOADING),
                                              1U))) {
            return TRLX_ETIMEOUT;
        }
        // Gives the patch time to start before the chip id read below and before the caller's next
        // register access.
        Task_sleep(QUADEC_PATCH_START_WAIT);
        Jorv_printf(" QUADEC: 0x%02x: Downloading patch ... DONE !!!\n", (unsigned)addr);
    }

    /* The chip id is reported; a failed read prints zeros and does not fail the reset. */
    Jorv_VideoDecoderChipIdStatus id;
    (void)readChipId(pObj, devId, &id);
    Jorv_printf(" QUADEC: 0x%02x: %04x:%04x:%04x\n", (unsigned)addr, (unsigned)id.chipId,
                (unsigned)id.chipRevision, (unsigned)id.firmwareVersion);
    return TRLX_SOK;
}

} // namespace

// Directs the following writes to all channels of the device. It is repeated before each sequence
// because the noise filter and colour commands leave a single channel selected; without it, a
// later mode change could reach that channel alone.
Int32 Jorv_quadecSelectWrite(Jorv_QuadecObj *pObj, UInt32 devId)
{
    return (0 == writeReg(pObj, devId, QUADEC_REG_WR_SEL, QUADEC_WR_SEL_ALL)) ? TRLX_SOK : TRLX_ETIMEOUT;
}

// Sends the low 24 bits of the address, lowest byte first: 0x123456 goes out as 0x56, 0x34, 0x12.
// len is a switch and not a byte count: zero leaves out the data register and ignores val, and any
// other value writes exactly one byte.
Int32 Jorv_quadecVbusWrite(Jorv_QuadecObj *pObj, UInt32 devId, UInt32 vbusAddr, UInt8 val, UInt32 len)
{
    const UInt8 regs[] = {QUADEC_REG_VBUS_ADDR0, QUADEC_REG_VBUS_ADDR1, QUADEC_REG_VBUS_ADDR2,
                          QUADEC_REG_VBUS_DATA};
    const UInt8 vals[] = {static_cast<UInt8>(vbusAddr), static_cast<UInt8>(vbusAddr >> 8),
                          static_cast<UInt8>(vbusAddr >> 16), val};
    const UInt32 n = (0U != len) ? 4U : 3U;
    return (0 == writeRegs(pObj, devId, regs, vals, n)) ? TRLX_SOK : TRLX_ETIMEOUT;
}

// Goes last to first and stops at the first failing device, so the lower-numbered ones are then
// not reached. With no devices the loop does not run and the result is TRLX_SOK.
Int32 Jorv_quadecReset(Jorv_QuadecObj *pObj)
{
    for (UInt32 dev = pObj->createArgs.numDevicesAtPort; dev > 0U; dev--) {
        const Int32 status = resetDevice(pObj, dev - 1U);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    return TRLX_SOK;
}

// Leaves the outputs disabled; TRLX_CMD_START enables them afterwards through
// Jorv_quadecOutputEnable.
Int32 Jorv_quadecSetVideoMode(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderVideoModeParams *pPrm)
{
    if (NULL == pPrm) {
        return TRLX_EBADARGS;
    }
    // The patch must be running before the mode registers are written, and a failed reset leaves
    // the stored mode as it was.
    Int32 status = Jorv_quadecReset(pObj);
    if (TRLX_SOK != status) {
        return status;
    }
    // Must precede the call to Jorv_quadecSetExtendedSettings, which reads the video system from
    // here. The new parameters stay stored even if a register write below fails.
    pObj->videoModeParams = *pPrm;

    const UInt32 numDev = pObj->createArgs.numDevicesAtPort;
    for (UInt32 dev = numDev; dev > 0U; dev--) {
        const UInt8 regs[] = {QUADEC_REG_OUT_FMT, QUADEC_REG_OUT_OPT, QUADEC_REG_OUT_ENABLE, QUADEC_REG_0E};
        // Values match regs by position. The format byte is computed per device because of the
        // cascade bit; the other three are equal on all devices.
        const UInt8 vals[] = {outFormat(pPrm, dev - 1U), outOptions(pPrm), QUADEC_OUT_ENABLE_OFF, QUADEC_REG_0E_VALUE};
        if ((TRLX_SOK != Jorv_quadecSelectWrite(pObj, dev - 1U)) ||
            (0 != writeRegs(pObj, dev - 1U, regs, vals, sizeof(regs)))) {
            return TRLX_ETIMEOUT;
        }
    }
    // With automatic detection no standard is forced, and the indirect table is not loaded either.
    if (JORV_VIDEO_DECODER_VIDEO_SYSTEM_AUTO_DETECT != pPrm->videoSystem) {
        Jorv_quadecSetExtendedSettings(pObj);
    }
    Task_sleep(QUADEC_MODE_WAIT);
    for (UInt32 dev = numDev; dev > 0U; dev--) {
        if ((TRLX_SOK != Jorv_quadecSelectWrite(pObj, dev - 1U)) ||
            (0 != writeReg(pObj, dev - 1U, QUADEC_REG_BA, QUADEC_BA_VALUE))) {
            return TRLX_ETIMEOUT;
        }
        // Runs after the last device too, so two devices mean three waits in this function, all
        // with the handle lock held.
        Task_sleep(QUADEC_MODE_WAIT);
    }
    return TRLX_SOK;
}

// Loads the same address and value table into each device, here in ascending order. A failed write
// ends the whole walk, so later devices get nothing, and the caller receives no status.
void Jorv_quadecSetIndirectRegisters(Jorv_QuadecObj *pObj)
{
    for (UInt32 dev = 0U; dev < pObj->createArgs.numDevicesAtPort; dev++) {
        if (TRLX_SOK != Jorv_quadecSelectWrite(pObj, dev)) {
            return;
        }
        for (UInt32 i = 0U; i < JORV_QUADEC_VBUS_SET_ENTRIES; i++) {
            const Jorv_QuadecVbusAddrValue &e = gJorv_quadecVbusAddrValueSet[i];
            // The table ends at the marker or at its full size, whichever comes first. The marker
            // is compared after masking, so bits above the address do not hide it. The break
            // leaves only this device's loop; the next device starts again from entry 0.
            if (JORV_QUADEC_VBUS_SET_END == (e.addr & QUADEC_VBUS_ADDR_MASK)) {
                break;
            }
            if (TRLX_SOK != Jorv_quadecVbusWrite(pObj, dev, e.addr & QUADEC_VBUS_ADDR_MASK,
                                                 static_cast<UInt8>(e.value), 1U)) {
                return;
            }
        }
    }
}

// Needs videoModeParams to be stored already. Like the table load, it gives up silently on the
// first failed write.
void Jorv_quadecSetExtendedSettings(Jorv_QuadecObj *pObj)
{
    UInt8 stdCode;
    switch (pObj->videoModeParams.videoSystem) {
    case JORV_VIDEO_DECODER_VIDEO_SYSTEM_NTSC:
        stdCode = 1U;
        break;
    case JORV_VIDEO_DECODER_VIDEO_SYSTEM_PAL:
        stdCode = 2U;
        break;
    // A video system other than NTSC or PAL is written as standard code 0.
    default:
        stdCode = 0U;
        break;
    }
    // Comes first, so the direct registers below are written after the table has been sent to the
    // devices.
    Jorv_quadecSetIndirectRegisters(pObj);
    for (UInt32 dev = pObj->createArgs.numDevicesAtPort; dev > 0U; dev--) {
        const UInt8 regs[] = {QUADEC_REG_STD_SELECT, QUADEC_REG_60, QUADEC_REG_88, QUADEC_REG_89, QUADEC_REG_8B,
                              QUADEC_REG_AE, QUADEC_REG_AF, QUADEC_REG_D5, QUADEC_REG_19};
        // Only the first value depends on the video system. The entries are single bytes, so
        // sizeof(regs) is the list length, and both arrays must grow together.
        const UInt8 vals[] = {stdCode, 0x08U, 0x03U, 0x06U, 0x60U, 0x02U, 0x00U, 0x08U, 0x21U};
        if ((TRLX_SOK != Jorv_quadecSelectWrite(pObj, dev - 1U)) ||
            (0 != writeRegs(pObj, dev - 1U, regs, vals, sizeof(regs)))) {
            return;
        }
    }
}

// A channel without video is a normal result: TRLX_SOK with a zero record. Only the channel range
// is checked here; that the device exists must have been established by the caller, as
// checkCommand does.
Int32 Jorv_quadecGetVideoStatus(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderVideoStatusParams *pPrm,
                                Jorv_VideoDecoderVideoStatus *pStatus)
{
    if ((NULL == pPrm) || (NULL == pStatus)) {
        return TRLX_EBADARGS;
    }
    memset(pStatus, 0, sizeof(*pStatus));
    if (pPrm->channelNum >= JORV_QUADEC_MAX_CHANNELS) {
        return TRLX_EBADARGS;
    }
    // With four channels per device, channel 6 is device 1, channel 2, and the read select mask
    // becomes 1 << 2 = 4.
    const UInt32 dev = pPrm->channelNum / JORV_QUADEC_CH_PER_DEVICE;
    const UInt32 ch = pPrm->channelNum % JORV_QUADEC_CH_PER_DEVICE;
    // The read select has a register of its own, so the status query does not change which
    // channels later writes reach.
    if (0 != writeReg(pObj, dev, QUADEC_REG_RD_SEL, static_cast<UInt8>(1U << ch))) {
        return TRLX_ETIMEOUT;
    }
    static const UInt8 kRegs[] = {QUADEC_REG_STATUS0, QUADEC_REG_STATUS1, QUADEC_REG_STD_DETECT};
    UInt8 v[sizeof(kRegs)] = {0U};
    Bool locked = FALSE;
    // Sleeps before each read, so the newly selected channel has time to settle, and ends early
    // once locked. A channel without video costs the full number of polls with the handle lock
    // held.
    for (UInt32 poll = 0U; (poll < QUADEC_STATUS_POLLS) && !locked; poll++) {
        Task_sleep(QUADEC_STATUS_POLL_WAIT);
        if (0 != readRegs(pObj, dev, kRegs, v, sizeof(kRegs))) {
            return TRLX_ETIMEOUT;
        }
        // Both registers must agree: the lock field of the first has to read 3, and the lock bit
        // of the second has to be set.
        locked = (QUADEC_STATUS0_LOCK::get(v[0]) == 3U) && (QUADEC_STATUS1_LOCK::get(v[1]) == 1U);
    }
    if (!locked) {
        return TRLX_SOK; /* no video: the record stays all zero */
    }
    pStatus->isVideoDetect = 1U;
    // This flag and the width are fixed values; only the interval and the height depend on what
    // was read.
    pStatus->isInterlaced = 1U;
    pStatus->frameWidth = 720U;
    // Microseconds per field: 1000000 / 50 = 20000, and 1000000 / 60 rounds to 16667.
    pStatus->frameInterval = (0U != QUADEC_STATUS0_50HZ::get(v[0])) ? 20000U : 16667U;
    // The height is that of one field: 288 is half of 576 lines, 240 half of 480.
    switch (QUADEC_STD_DETECT::get(v[2])) {
    case 2U:
    case 3U:
    case 4U:
    case 7U:
        pStatus->frameHeight = 288U;
        break;
    case 1U:
    case 5U:
        pStatus->frameHeight = 240U;
        break;
    // A locked signal with any other code still counts as detected but reports height 0, so
    // callers should not take a nonzero height for granted.
    default:
        pStatus->frameHeight = 0U;
        break;
    }
    return TRLX_SOK;
}

// Clears the record before testing the device number, so a refusal leaves zeros and not old data.
Int32 Jorv_quadecGetChipId(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderChipIdParams *pPrm,
                           Jorv_VideoDecoderChipIdStatus *pStatus)
{
    if ((NULL == pPrm) || (NULL == pStatus)) {
        return TRLX_EBADARGS;
    }
    memset(pStatus, 0, sizeof(*pStatus));
    if (pPrm->deviceNum >= pObj->createArgs.numDevicesAtPort) {
        return TRLX_EBADARGS;
    }
    return readChipId(pObj, pPrm->deviceNum, pStatus);
}

// Reads, changes and writes back the enable register so that its other bits keep their values. If
// a device fails, those already handled keep their new state.
Int32 Jorv_quadecOutputEnable(Jorv_QuadecObj *pObj, Bool enable)
{
    for (UInt32 dev = pObj->createArgs.numDevicesAtPort; dev > 0U; dev--) {
        const UInt8 reg = QUADEC_REG_OUT_ENABLE;
        UInt8 v = 0U;
        if ((TRLX_SOK != Jorv_quadecSelectWrite(pObj, dev - 1U)) || (0 != readRegs(pObj, dev - 1U, &reg, &v, 1U))) {
            return TRLX_ETIMEOUT;
        }
        v = enable ? static_cast<UInt8>(v | QUADEC_OUT_ENABLE_BITS) : static_cast<UInt8>(v & ~QUADEC_OUT_ENABLE_BITS);
        if (0 != writeReg(pObj, dev - 1U, reg, v)) {
            return TRLX_ETIMEOUT;
        }
    }
    return TRLX_SOK;
}

// Sends the select and the settings in one list, so the select and the writes that depend on it go
// out under a single bus lock.
Int32 Jorv_quadecSetVideoNf(Jorv_QuadecObj *pObj, const Jorv_QuadecVideoNfParams *pPrm)
{
    if ((NULL == pPrm) || (pPrm->channelNum >= JORV_QUADEC_MAX_CHANNELS)) {
        return TRLX_EBADARGS;
    }
    UInt8 ctrl = QUADEC_NF_CTRL_BASE;
    // Just bit 0 counts, so 2 means off here, whereas any nonzero nfEnable means on.
    if (0U != (pPrm->colorKillerEnable & 1U)) {
        ctrl |= QUADEC_NF_CTRL_COLOR_KILLER;
    }
    // The device bit has the opposite sense: it is set to turn the filter off.
    if (0U == pPrm->nfEnable) {
        ctrl |= QUADEC_NF_CTRL_NF_OFF;
    }
    const UInt8 regs[] = {QUADEC_REG_WR_SEL, QUADEC_REG_NF_LIMIT, QUADEC_REG_NF_CTRL};
    // The channel mask has to stay first because it decides where the next two writes land.
    // Channel 5, with four per device, gives mask 1 << 1 = 2. maxNoise keeps its low byte only, so
    // 0x1FF is written as 0xFF.
    const UInt8 vals[] = {static_cast<UInt8>(1U << (pPrm->channelNum % JORV_QUADEC_CH_PER_DEVICE)),
                          static_cast<UInt8>(pPrm->maxNoise), ctrl};
    return (0 == writeRegs(pObj, pPrm->channelNum / JORV_QUADEC_CH_PER_DEVICE, regs, vals, sizeof(regs)))
               ? TRLX_SOK
               : TRLX_ETIMEOUT;
}

// The mode registers go to the one device named in the record, while the volume goes to all
// devices of the port.
Int32 Jorv_quadecSetAudioMode(Jorv_QuadecObj *pObj, const Jorv_QuadecAudioModeParams *pPrm)
{
    if ((NULL == pPrm) || (pPrm->deviceNum >= pObj->createArgs.numDevicesAtPort)) {
        return TRLX_EBADARGS;
    }
    const UInt32 slots = pPrm->tdmChannelNum;
    UInt8 mode = QUADEC_AUD_MODE_BASE;
    if (0U != (pPrm->masterModeEnable & 1U)) {
        mode |= QUADEC_AUD_MODE_MASTER;
    }
    if (0U != (pPrm->dspModeEnable & 1U)) {
        mode |= QUADEC_AUD_MODE_DSP;
    }
    if (0U != (pPrm->ulawEnable & 1U)) {
        mode |= QUADEC_AUD_MODE_ULAW;
    }
    // Single mode needs both conditions: stage 0 and fewer than two slots. Stage 0 with one slot
    // sets the bit, stage 1 with one slot does not.
    if ((0U == pPrm->cascadeStage) && (slots < 2U)) {
        mode |= QUADEC_AUD_MODE_SINGLE;
    }
    const UInt8 regs[] = {QUADEC_REG_AUD_RATE, QUADEC_REG_AUD_SLOTS, QUADEC_REG_AUD_CASCADE, QUADEC_REG_AUD_MODE};
    // Exactly 8000 selects the low rate; any other number, 0 included, gives 16K. Slot counts 0,
    // 2, 3 and 4 are written as they are, while 1 and anything above 4 become the default.
    const UInt8 vals[] = {static_cast<UInt8>((8000U == pPrm->samplingHz) ? QUADEC_AUD_RATE_8K : QUADEC_AUD_RATE_16K),
                          static_cast<UInt8>(((0U == slots) || ((slots >= 2U) && (slots <= 4U))) ? slots : QUADEC_AUD_SLOTS_DEFAULT),
                          static_cast<UInt8>(QUADEC_AUD_CASCADE_STAGE::get(pPrm->cascadeStage)), mode};
    if ((TRLX_SOK != Jorv_quadecSelectWrite(pObj, pPrm->deviceNum)) ||
        (0 != writeRegs(pObj, pPrm->deviceNum, regs, vals, sizeof(regs)))) {
        return TRLX_ETIMEOUT;
    }
    // The multiplication repeats the volume field in both halves of the byte, and both volume
    // registers then get that byte.
    const UInt8 vol = static_cast<UInt8>(QUADEC_AUD_VOLUME::get(pPrm->audioVolume) * QUADEC_AUD_VOLUME_BOTH_NIBBLES);
    for (UInt32 dev = 0U; dev < pObj->createArgs.numDevicesAtPort; dev++) {
        const UInt8 volRegs[] = {QUADEC_REG_AUD_VOL1, QUADEC_REG_AUD_VOL2};
        const UInt8 volVals[] = {vol, vol};
        if ((TRLX_SOK != Jorv_quadecSelectWrite(pObj, dev)) || (0 != writeRegs(pObj, dev, volRegs, volVals, 2U))) {
            return TRLX_ETIMEOUT;
        }
    }
    return TRLX_SOK;
}

// Writes only the controls the caller wants changed, as one list behind the channel select.
Int32 Jorv_quadecSetVideoColor(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderColorParams *pPrm)
{
    if ((NULL == pPrm) || (pPrm->channelNum >= JORV_QUADEC_MAX_CHANNELS)) {
        return TRLX_EBADARGS;
    }
    // Room for the select and the four controls; a further control needs larger arrays. n counts
    // the entries in use.
    UInt8 regs[5];
    UInt8 vals[5];
    UInt32 n = 0U;
    regs[n] = QUADEC_REG_WR_SEL;
    vals[n++] = static_cast<UInt8>(1U << (pPrm->channelNum % JORV_QUADEC_CH_PER_DEVICE));
    const struct {
        UInt8 reg;
        UInt32 value;
    } controls[] = {{QUADEC_REG_BRIGHTNESS, pPrm->videoBrightness},
                    {QUADEC_REG_CONTRAST, pPrm->videoContrast},
                    {QUADEC_REG_SATURATION, pPrm->videoSaturation},
                    {QUADEC_REG_HUE, pPrm->videoHue}};
    // Skipped controls leave no gap, as n moves only when an entry is stored. With just the
    // contrast given, the list has two entries; with no change at all, only the select is written.
    for (const auto &c : controls) {
        if (JORV_VIDEO_DECODER_NO_CHANGE == c.value) {
            continue;
        }
        regs[n] = c.reg;
        // The default marker is replaced by the device's default value before the cast; other
        // values keep their low byte.
        vals[n++] = (JORV_VIDEO_DECODER_DEFAULT == c.value) ? static_cast<UInt8>(QUADEC_COLOR_DEFAULT)
                                                            : static_cast<UInt8>(c.value);
    }
    return (0 == writeRegs(pObj, pPrm->channelNum / JORV_QUADEC_CH_PER_DEVICE, regs, vals, n)) ? TRLX_SOK
                                                                                             : TRLX_ETIMEOUT;
}
