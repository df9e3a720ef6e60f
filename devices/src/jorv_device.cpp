/*
 * Register access of the external devices over I2C; see jorv_device.h.
 *
 * Each call holds its bus's lock for its whole register list, so a list is
 * one uninterrupted sequence on the bus; the bus driver's controller lock
 * additionally guards every single transfer beneath it.
 */
#include "devices/src/jorv_device.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"

// Runs lists of 8-bit register reads and writes on up to four I2C buses, building each operation
// from one transfer helper. One global object carries the shared state: a driver handle and a
// binary semaphore per open bus, plus the diagnostic switch. Jorv_deviceI2cInit must run first,
// since the transfer and lock calls refuse a bus that lacks either. The host variants copy the
// host's arrays into stack buffers, run the plain calls on those copies and, for a read, copy the
// values back, so the bus lock is not held during the host copies.
Jorv_DeviceObj gJorv_deviceObj;

namespace {

// No STOP here: the bus stays claimed after the register number, so the read that follows belongs
// to the same exchange.
constexpr UInt32 kFlagsRegNum = MAVO_I2C_START | MAVO_I2C_MASTER | MAVO_I2C_WRITE;               /* 0x16 */
// The bus is still busy from the register number transfer, hence the ignore flag. START then acts
// as a repeated start, and STOP finally releases the bus.
constexpr UInt32 kFlagsRegRead = MAVO_I2C_IGNORE_BUS_BUSY | MAVO_I2C_STOP | MAVO_I2C_START |
                                 MAVO_I2C_MASTER | MAVO_I2C_READ;                                  /* 0x135 */
constexpr UInt32 kFlagsWrite = MAVO_I2C_STOP | MAVO_I2C_START | MAVO_I2C_MASTER | MAVO_I2C_WRITE; /* 0x36 */
// Unlike kFlagsRegRead this transfer stands alone, so it does not ignore a busy bus.
constexpr UInt32 kFlagsRawRead = MAVO_I2C_STOP | MAVO_I2C_START | MAVO_I2C_MASTER | MAVO_I2C_READ; /* 0x35 */
constexpr UInt8 kRawPort0Reg = 0x08U; /* register field of the raw read's diagnostic lines */
constexpr UInt8 kRawPort1Reg = 0x09U;

// The range test comes first because it guards the two array lookups after it.
Bool busOpen(UInt32 instId)
{
    return (instId < JORV_DEVICE_MAX_I2C_INST) && (NULL != gJorv_deviceObj.i2cHndl[instId]) &&
           (NULL != gJorv_deviceObj.i2cHndlLock[instId]);
}

/* The refusal of a bus that is not open, with its diagnostic line. */
Bool checkBus(UInt32 instId)
{
    if (busOpen(instId)) {
        return TRUE;
    }
    if (0U != gJorv_deviceObj.i2cDebugEnable) {
        Jorv_printf(" I2C%d: Instance NOT enabled during init ... ERROR !!! \n", (int)instId);
    }
    return FALSE;
}

void illegalParams(UInt32 instId, UInt32 devAddr)
{
    if (0U != gJorv_deviceObj.i2cDebugEnable) {
        Jorv_printf(" I2C%d: DEV 0x%02x: Illegal Params ... ERROR !!!\n", (int)instId, (unsigned)devAddr);
    }
}

Int32 transfer(UInt32 instId, UInt32 devAddr, UInt8 *buf, UInt32 len, UInt32 flags)
{
    MAVO_I2cXferParams xfer;
    // The cast keeps only the low 8 bits: 0x148 would go out as 0x48. Callers therefore need an
    // address already checked as a whole, as Jorv_deviceI2cAddrIsValid does.
    xfer.slaveAddr = static_cast<UInt8>(devAddr);
    xfer.buffer = buf;
    xfer.bufLen = len;
    xfer.flags = flags;
    // The register calls hold the bus lock during this wait, so its bound also limits how long one
    // transfer can keep other tasks off the bus.
    xfer.timeout = JORV_DEVICE_I2C_XFER_TIMEOUT;
    xfer.param = NULL;
    return MAVO_i2cTransfer(gJorv_deviceObj.i2cHndl[instId], &xfer);
}

Semaphore_Handle busLock()
{
    Semaphore_Params prms;
    Semaphore_Params_init(&prms);
    prms.mode = Semaphore_Mode_BINARY;
    // The initial count of 1 makes the lock free from the start; with 0 the first pend would block
    // forever.
    return Semaphore_create(1, &prms);
}

} // namespace

// Works in two passes: the first clears every slot and initialises every controller, the second
// creates handle and lock for the buses to be opened. A failure in the second pass returns at
// once, and buses opened before it stay open.
Int32 Jorv_deviceI2cInit(const Jorv_DeviceInitParams *pPrm)
{
    if (NULL == pPrm) {
        return TRLX_EFAIL;
    }
    // Diagnostics are switched off here, so a caller who wants them sets the field after this
    // call.
    gJorv_deviceObj.i2cDebugEnable = 0U;

    Int32 status = 0;
    for (UInt32 inst = 0U; inst < JORV_DEVICE_MAX_I2C_INST; inst++) {
        gJorv_deviceObj.i2cHndl[inst] = NULL;
        gJorv_deviceObj.i2cHndlLock[inst] = NULL;
        MAVO_I2cInitParams prms;
        prms.opMode = I2C_OPMODE_INTERRUPT;
        prms.isMasterMode = 1U;
        prms.is10BitAddr = 0U;
        prms.i2cOwnAddr = 0U;
        prms.i2cRegs = pPrm->i2cRegs[inst];
        prms.i2cIntNum = pPrm->i2cIntNum[inst];
        // An entry of 0xFFFF gives 400 kHz, while an entry of 100 is passed on as 100.
        prms.i2cBusFreq = (JORV_DEVICE_I2C_NOT_OPENED == pPrm->i2cClkKHz[inst]) ? JORV_DEVICE_I2C_DEFAULT_KHZ
                                                                                 : pPrm->i2cClkKHz[inst];
        /* Every bus is initialised; the first failure is the result (an OR
         * of two codes could be a code no failure gave). */
        const Int32 rc = MAVO_i2cInit(inst, &prms);
        if ((0 == status) && (0 != rc)) {
            status = rc;
        }
    }
    // One failed controller keeps all buses closed: the slots are still NULL, so later calls
    // refuse every instance.
    if (0 != status) {
        return status;
    }

    for (UInt32 inst = 0U; inst < JORV_DEVICE_MAX_I2C_INST; inst++) {
        if (JORV_DEVICE_I2C_NOT_OPENED == pPrm->i2cClkKHz[inst]) {
            continue;
        }
        MAVO_I2cHandle handle = MAVO_i2cCreate(inst);
        if (NULL == handle) {
            JORV_ERRPRINT("MAVO_i2cCreate failed for I2C instance %u\n", static_cast<unsigned>(inst));
            return TRLX_EFAIL;
        }
        Semaphore_Handle lock = busLock();
        if (NULL == lock) {
            (void)MAVO_i2cDelete(handle);
            return TRLX_EFAIL;
        }
        // The slot is filled only once both objects exist, so a failure above leaves the bus
        // marked as not open.
        gJorv_deviceObj.i2cHndl[inst] = handle;
        gJorv_deviceObj.i2cHndlLock[inst] = lock;
    }
    return 0;
}

// The semaphore is binary and has no notion of an owner: a task that already holds the bus and
// asks again waits forever. Code holding this lock must therefore not call the register functions,
// which take it themselves. Release only after a successful take.
Int32 Jorv_deviceI2cLock(UInt32 instId, Bool lock)
{
    if (!checkBus(instId)) {
        return TRLX_EFAIL;
    }
    if (lock) {
        (void)Semaphore_pend(gJorv_deviceObj.i2cHndlLock[instId], TARNOS_WAIT_FOREVER);
    } else {
        Semaphore_post(gJorv_deviceObj.i2cHndlLock[instId]);
    }
    return 0;
}

// Stops at the first failing register. With three registers and a failure on the second,
// regValue[0] holds its value and regValue[2] is untouched.
Int32 Jorv_deviceRead8(UInt32 instId, UInt32 devAddr, const UInt8 *regAddr, UInt8 *regValue, UInt32 numRegs)
{
    if ((NULL == regAddr) || (NULL == regValue) || (0U == numRegs)) {
        illegalParams(instId, devAddr);
        return TRLX_EFAIL;
    }
    if (0 != Jorv_deviceI2cLock(instId, TRUE)) {
        return TRLX_EFAIL;
    }
    Int32 status = 0;
    for (UInt32 i = 0U; i < numRegs; i++) {
        // A local copy, because the transfer parameters take a non-const buffer.
        UInt8 reg = regAddr[i];
        status = transfer(instId, devAddr, &reg, 1U, kFlagsRegNum);
        // The value is fetched only after its register number went out; otherwise the byte could
        // not be attributed to reg.
        if (0 == status) {
            status = transfer(instId, devAddr, &regValue[i], 1U, kFlagsRegRead);
        }
        if (0 != status) {
            if (0U != gJorv_deviceObj.i2cDebugEnable) {
                Jorv_printf(" I2C%d: DEV 0x%02x: RD 0x%02x ... ERROR !!!\n", (int)instId, (unsigned)devAddr,
                            (unsigned)reg);
            }
            // Leaves the loop rather than the function, so that the lock is still released below.
            break;
        }
        if (0U != gJorv_deviceObj.i2cDebugEnable) {
            Jorv_printf(" I2C%d: DEV 0x%02x: RD 0x%02x = 0x%02x \n", (int)instId, (unsigned)devAddr, (unsigned)reg,
                        (unsigned)regValue[i]);
        }
    }
    (void)Jorv_deviceI2cLock(instId, FALSE);
    return status;
}

Int32 Jorv_deviceWrite8(UInt32 instId, UInt32 devAddr, const UInt8 *regAddr, const UInt8 *regValue,
                        UInt32 numRegs)
{
    if ((NULL == regAddr) || (NULL == regValue) || (0U == numRegs)) {
        illegalParams(instId, devAddr);
        return TRLX_EFAIL;
    }
    if (0 != Jorv_deviceI2cLock(instId, TRUE)) {
        return TRLX_EFAIL;
    }
    Int32 status = 0;
    for (UInt32 i = 0U; i < numRegs; i++) {
        // Number and value travel in one message: register 0x10 with value 0x80 is sent as the two
        // bytes 0x10, 0x80.
        UInt8 buf[2] = {regAddr[i], regValue[i]};
        status = transfer(instId, devAddr, buf, 2U, kFlagsWrite);
        if (0 != status) {
            if (0U != gJorv_deviceObj.i2cDebugEnable) {
                Jorv_printf(" I2C%d: DEV 0x%02x: WR 0x%02x = 0x%02x ... ERROR !!! \n", (int)instId,
                            (unsigned)devAddr, (unsigned)buf[0], (unsigned)buf[1]);
            }
            break;
        }
        if (0U != gJorv_deviceObj.i2cDebugEnable) {
            Jorv_printf(" I2C%d: DEV 0x%02x: WR 0x%02x = 0x%02x \n", (int)instId, (unsigned)devAddr,
                        (unsigned)buf[0], (unsigned)buf[1]);
        }
    }
    (void)Jorv_deviceI2cLock(instId, FALSE);
    return status;
}

// regValue must have room for two bytes, one per port; both come from a single transfer.
Int32 Jorv_deviceRawRead8(UInt32 instId, UInt32 devAddr, UInt8 *regValue)
{
    if (NULL == regValue) {
        illegalParams(instId, devAddr);
        return TRLX_EFAIL;
    }
    if (0 != Jorv_deviceI2cLock(instId, TRUE)) {
        return TRLX_EFAIL;
    }
    const Int32 status = transfer(instId, devAddr, regValue, 2U, kFlagsRawRead);
    if (0U != gJorv_deviceObj.i2cDebugEnable) {
        if (0 != status) {
            Jorv_printf(" I2C%d: DEV 0x%02x: RD ERROR !!!\n", (int)instId, (unsigned)devAddr);
        } else {
            Jorv_printf(" I2C%d: DEV 0x%02x: RD 0x%02x = 0x%02x \n", (int)instId, (unsigned)devAddr,
                        (unsigned)kRawPort0Reg, (unsigned)regValue[0]);
            Jorv_printf(" I2C%d: DEV 0x%02x: RD 0x%02x = 0x%02x \n", (int)instId, (unsigned)devAddr,
                        (unsigned)kRawPort1Reg, (unsigned)regValue[1]);
        }
    }
    (void)Jorv_deviceI2cLock(instId, FALSE);
    return status;
}

Int32 Jorv_deviceRawWrite8(UInt32 instId, UInt32 devAddr, const UInt8 *regValue)
{
    if (NULL == regValue) {
        if (0U != gJorv_deviceObj.i2cDebugEnable) {
            Jorv_printf("I2C%d: DEV 0x%02x: Illegal Params ... ERROR !!!\n", (int)instId, (unsigned)devAddr);
        }
        return TRLX_EFAIL;
    }
    if (0 != Jorv_deviceI2cLock(instId, TRUE)) {
        return TRLX_EFAIL;
    }
    // The first byte sent is already port data, so the order of regValue decides which port gets
    // which value.
    UInt8 buf[2] = {regValue[0], regValue[1]};
    const Int32 status = transfer(instId, devAddr, buf, 2U, kFlagsWrite);
    if (0U != gJorv_deviceObj.i2cDebugEnable) {
        if (0 != status) {
            Jorv_printf(" I2C%d: DEV 0x%02x: ERROR !!! \n", (int)instId, (unsigned)devAddr);
        }
        Jorv_printf(" I2C%d: DEV 0x%02x: \n", (int)instId, (unsigned)devAddr);
    }
    (void)Jorv_deviceI2cLock(instId, FALSE);
    return status;
}

Int32 Jorv_deviceI2cProbeDevice(UInt16 i2cInstId, UInt8 slaveAddr)
{
    // Only the handle is tested, since the probe does not use the bus lock.
    if ((i2cInstId >= JORV_DEVICE_MAX_I2C_INST) || (NULL == gJorv_deviceObj.i2cHndl[i2cInstId])) {
        return TRLX_EFAIL;
    }
    // Any driver error is folded into TRLX_EFAIL, so callers cannot tell a missing acknowledge
    // from another failure.
    return (0 == MAVO_i2cProbe(i2cInstId, slaveAddr)) ? 0 : TRLX_EFAIL;
}

namespace {

Int32 refuseHostRegList(const UInt8 *regAddr, const UInt8 *regValue, UInt32 numRegs)
{
    // The pointers are printed as plain numbers and never followed, as they may point anywhere.
    JORV_ERRPRINT("EBADARGS: register list 0x%08x / values 0x%08x (%u registers) outside host memory\n",
                  (unsigned)Jorv_ptrToAddr(regAddr), (unsigned)Jorv_ptrToAddr(regValue), (unsigned)numRegs);
    return TRLX_EBADARGS;
}

/* An empty or NULL list goes to the device layer, which refuses it. */
Bool hostListIsEmpty(const UInt8 *regAddr, const UInt8 *regValue, UInt32 numRegs)
{
    return (NULL == regAddr) || (NULL == regValue) || (0U == numRegs);
}

} // namespace

// Both arrays are checked over their full length, not just at their start. The tests expect 256
// register numbers at 0xFFFFFF80 to be refused, because that range would wrap past 4 GB.
Int32 Jorv_deviceCheckHostRegList(const UInt8 *regAddr, const UInt8 *regValue, UInt32 numRegs)
{
    if (Jorv_hostArrayIsValid(regAddr, numRegs, sizeof(UInt8)) &&
        Jorv_hostArrayIsValid(regValue, numRegs, sizeof(UInt8))) {
        return TRLX_SOK;
    }
    return refuseHostRegList(regAddr, regValue, numRegs);
}

// regs itself is followed unchecked and must point to a valid record.
Int32 Jorv_deviceCheckRegCmd(const Jorv_VideoDecoderRegRdWrParams *regs)
{
    // The count is bounded before the arrays are looked at: 256 registers go on to the range
    // check, 257 are refused here.
    if (hostListIsEmpty(regs->regAddr, regs->regValue8, regs->numRegs) ||
        (regs->numRegs > JORV_DEVICE_MAX_HOST_REGS)) {
        JORV_ERRPRINT("EBADARGS: register command with %u registers, list 0x%08x / values 0x%08x\n",
                      (unsigned)regs->numRegs, (unsigned)Jorv_ptrToAddr(regs->regAddr),
                      (unsigned)Jorv_ptrToAddr(regs->regValue8));
        return TRLX_EBADARGS;
    }
    return Jorv_deviceCheckHostRegList(regs->regAddr, regs->regValue8, regs->numRegs);
}

Int32 Jorv_deviceHostRead8(UInt32 instId, UInt32 devAddr, const UInt8 *hostRegAddr, UInt8 *hostRegValue,
                           UInt32 numRegs)
{
    if (hostListIsEmpty(hostRegAddr, hostRegValue, numRegs)) {
        // The plain call tests the same three conditions before touching an array, so no host
        // pointer is followed; the result is TRLX_EFAIL, not TRLX_EBADARGS.
        return Jorv_deviceRead8(instId, devAddr, hostRegAddr, hostRegValue, numRegs);
    }
    // The two buffers take 512 bytes of the calling task's stack.
    UInt8 regs[JORV_DEVICE_MAX_HOST_REGS];
    UInt8 values[JORV_DEVICE_MAX_HOST_REGS];
    // The count test must stay first, as it keeps the copy inside regs. The value array is checked
    // before any transfer, so no register is read whose result could not be delivered.
    if ((numRegs > JORV_DEVICE_MAX_HOST_REGS) || !Jorv_hostArrayIsValid(hostRegValue, numRegs, sizeof(UInt8)) ||
        (TRLX_SOK != Jorv_hostReadArray(regs, hostRegAddr, numRegs, sizeof(UInt8)))) {
        return refuseHostRegList(hostRegAddr, hostRegValue, numRegs);
    }
    // Without this, a read that stops early would hand leftover stack bytes to the host. If the
    // second of four registers fails, the last two values arrive as 0.
    memset(values, 0, numRegs);
    const Int32 status = Jorv_deviceRead8(instId, devAddr, regs, values, numRegs);
    // Runs even when the read failed. If the copy back fails, TRLX_EBADARGS replaces the bus
    // status.
    if (TRLX_SOK != Jorv_hostWriteArray(hostRegValue, values, numRegs, sizeof(UInt8))) {
        return refuseHostRegList(hostRegAddr, hostRegValue, numRegs);
    }
    return status;
}

Int32 Jorv_deviceHostWrite8(UInt32 instId, UInt32 devAddr, const UInt8 *hostRegAddr, const UInt8 *hostRegValue,
                            UInt32 numRegs)
{
    if (hostListIsEmpty(hostRegAddr, hostRegValue, numRegs)) {
        return Jorv_deviceWrite8(instId, devAddr, hostRegAddr, hostRegValue, numRegs);
    }
    UInt8 regs[JORV_DEVICE_MAX_HOST_REGS];
    UInt8 values[JORV_DEVICE_MAX_HOST_REGS];
    // Both lists are complete in local memory before the first transfer, so a bad value array
    // cannot leave the device half written, and later changes by the host do not affect what is
    // sent.
    if ((numRegs > JORV_DEVICE_MAX_HOST_REGS) ||
        (TRLX_SOK != Jorv_hostReadArray(regs, hostRegAddr, numRegs, sizeof(UInt8))) ||
        (TRLX_SOK != Jorv_hostReadArray(values, hostRegValue, numRegs, sizeof(UInt8)))) {
        return refuseHostRegList(hostRegAddr, hostRegValue, numRegs);
    }
    return Jorv_deviceWrite8(instId, devAddr, regs, values, numRegs);
}
