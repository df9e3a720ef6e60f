/*
 * Register access of the external devices over I2C: 8-bit registers behind
 * a 7-bit address, one register per bus transfer, under a per-bus lock.
 *
 * Every operation returns 0, TRLX_EFAIL for refused arguments or a bus that
 * is not open (then no lock and no register is touched), or the I2C bus
 * driver's result of the failing transfer.
 */
#ifndef JORV_DEVICE_H
#define JORV_DEVICE_H

#include "i2c/src/jorv_i2c.h"
#include "jorv_videoDecoder.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORV_DEVICE_MAX_I2C_INST (4U)
/* Clock entry of a bus that is initialised (at 400 kHz) but not opened. */
#define JORV_DEVICE_I2C_NOT_OPENED (0xFFFFU)
#define JORV_DEVICE_I2C_DEFAULT_KHZ (400U)
/* Completion wait of one register transfer (ticks): bounded, never endless. */
#define JORV_DEVICE_I2C_XFER_TIMEOUT (I2C_XFER_MAX_WAIT_TICKS)

/* The device addresses a create accepts, checked on the whole 32-bit value
 * the host gives: 0 is the general call, which every device on the bus
 * answers, and no high bits are dropped to make a value fit. */
#define JORV_DEVICE_I2C_ADDR_MIN (0x01U)
#define JORV_DEVICE_I2C_ADDR_MAX (0x7FU)

static inline Bool Jorv_deviceI2cAddrIsValid(UInt32 addr)
{
    return (addr >= JORV_DEVICE_I2C_ADDR_MIN) && (addr <= JORV_DEVICE_I2C_ADDR_MAX);
}

typedef struct {
    UInt32 i2cRegs[JORV_DEVICE_MAX_I2C_INST];   /* register block of each bus's controller */
    UInt32 i2cIntNum[JORV_DEVICE_MAX_I2C_INST]; /* interrupt numbers */
    UInt32 i2cClkKHz[JORV_DEVICE_MAX_I2C_INST]; /* kHz; JORV_DEVICE_I2C_NOT_OPENED: not opened */
    UInt32 isI2cInitReq;                        /* not read by this layer */
} Jorv_DeviceInitParams;

typedef struct {
    UInt32 i2cDebugEnable;                                /* diagnostic lines when non-zero */
    MAVO_I2cHandle i2cHndl[JORV_DEVICE_MAX_I2C_INST];     /* NULL: bus not open */
    Semaphore_Handle i2cHndlLock[JORV_DEVICE_MAX_I2C_INST]; /* bus locks */
} Jorv_DeviceObj;

extern Jorv_DeviceObj gJorv_deviceObj;

Int32 Jorv_deviceI2cInit(const Jorv_DeviceInitParams *pPrm);
Int32 Jorv_deviceRead8(UInt32 instId, UInt32 devAddr, const UInt8 *regAddr, UInt8 *regValue, UInt32 numRegs);
Int32 Jorv_deviceWrite8(UInt32 instId, UInt32 devAddr, const UInt8 *regAddr, const UInt8 *regValue,
                        UInt32 numRegs);
/* The two ports of a 16-bit I/O expander: no register number is sent. */
Int32 Jorv_deviceRawRead8(UInt32 instId, UInt32 devAddr, UInt8 *regValue);
Int32 Jorv_deviceRawWrite8(UInt32 instId, UInt32 devAddr, const UInt8 *regValue);
/* TRUE waits for the bus lock (no time-out), FALSE releases it. */
Int32 Jorv_deviceI2cLock(UInt32 instId, Bool lock);
/* 0 when the address acknowledges on that open bus, else -1. No lock. */
Int32 Jorv_deviceI2cProbeDevice(UInt16 i2cInstId, UInt8 slaveAddr);

/* Longest register list of a host register command (a device has 256). */
#define JORV_DEVICE_MAX_HOST_REGS (256U)

/* A register list from a host record (numRegs register numbers and numRegs
 * values, one byte each, count already bounded by the driver): TRLX_SOK
 * when both arrays lie wholly in memory the host shares, else TRLX_EBADARGS
 * with an "EBADARGS: " line. Byte arrays need no alignment. No lock, no
 * register access: drivers call it before either. */
Int32 Jorv_deviceCheckHostRegList(const UInt8 *regAddr, const UInt8 *regValue, UInt32 numRegs);

/* The register list of a decoder's register read or write command, from the
 * driver's copy of the host record (the device number is the driver's to
 * check): TRLX_SOK when it names 1 to JORV_DEVICE_MAX_HOST_REGS registers
 * whose two arrays pass Jorv_deviceCheckHostRegList; an empty list, a NULL
 * array or a longer list gets TRLX_EBADARGS with an "EBADARGS: " line. No
 * lock, no register access. */
Int32 Jorv_deviceCheckRegCmd(const Jorv_VideoDecoderRegRdWrParams *regs);

/* Jorv_deviceRead8 / Jorv_deviceWrite8 on a register list that lies in host
 * memory: the arrays are copied through the host-memory door, once each,
 * and the device layer works on the copies. A read writes the values back
 * into the host's value array after the transfers, all numRegs of them (0
 * for registers a failed transfer did not reach); a write reads the values
 * once. TRLX_EBADARGS with an "EBADARGS: " line for an array outside host
 * memory or more than JORV_DEVICE_MAX_HOST_REGS registers (nothing sent);
 * otherwise as Jorv_deviceRead8 / Jorv_deviceWrite8. */
Int32 Jorv_deviceHostRead8(UInt32 instId, UInt32 devAddr, const UInt8 *hostRegAddr, UInt8 *hostRegValue,
                           UInt32 numRegs);
Int32 Jorv_deviceHostWrite8(UInt32 instId, UInt32 devAddr, const UInt8 *hostRegAddr, const UInt8 *hostRegValue,
                            UInt32 numRegs);

#endif
