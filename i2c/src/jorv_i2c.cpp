/*
 * I2C bus driver; see jorv_i2c.h.
 *
 * Locks: the instance's sem serialises open and close; devBusySem lets one
 * transfer at a time use the controller; completionSem is posted by the
 * interrupt handler. The handler touches only currError, currBuffer and
 * currBufferLen of its instance and the controller's registers.
 */
#include "i2c/src/jorv_i2c.h"

#include <stdio.h>
#include <string.h>

#include "common/src/jorv_debug.h"

// Both tables are static, so a handle is the address of a slot in gMavoI2cDrvObj and nothing is
// allocated per open. The usual order is MAVO_i2cInit, MAVO_i2cCreate, transfers, then
// MAVO_i2cDelete; the instance's state field and its sem pointer decide whether each step is
// accepted.
MAVO_I2cInstObj gMavoI2cInstObj[I2C_NUM_INSTANCES];
MAVO_I2cDriverObject gMavoI2cDrvObj[I2C_NUM_INSTANCES * I2C_NUM_OPENS];

namespace {

// Set by the first MAVO_i2cInit call. A second clearing would wipe the locks and handles of
// instances already in use.
Bool gI2cModuleCleared = FALSE;

constexpr UInt32 kRegMask = 0xFFFFU; /* the controller's registers are 16 bits wide */
constexpr UInt32 kFnclkKHz = 48000U; /* functional clock */
constexpr UInt32 kIntClkSlowKHz = 4000U;
constexpr UInt32 kIntClkFastKHz = 12000U;
constexpr UInt32 kSlowBusMaxKHz = 100U;
constexpr UInt32 kScllOffset = 7U;
constexpr UInt32 kSclhOffset = 5U;
// The events that may raise the interrupt, 0x001F in total. Underflow, overrun and the two
// draining bits are left out, so they do not raise it by themselves.
constexpr UInt32 kIeUsed = I2C_STAT_AL | I2C_STAT_NACK | I2C_STAT_ARDY | I2C_STAT_RRDY | I2C_STAT_XRDY;
/* Status bits the handler clears at once; the data bits wait until served. */
constexpr UInt32 kStatKeepData = 0x9FE7U;
// Receive and transmit ready plus the two draining bits. Together with kStatKeepData it covers all
// 16 status bits without overlap: 0x9FE7 | 0x6018 = 0xFFFF.
constexpr UInt32 kStatDataBits = 0x6018U;
constexpr UInt32 kErrBusMask = I2C_STAT_AL | I2C_STAT_XUDF | I2C_STAT_ROVR;
// The bits that end wait_for_pin: the five events of kIeUsed plus underflow (0x0400) and overrun
// (0x0800). Bus busy is not among them, because it says nothing about a byte being ready.
constexpr UInt32 kPinBits = 0x0C1FU;
constexpr UInt32 kPolledByteSleep = 10U;
constexpr UInt32 kProbeSleep = 10U;
constexpr UInt8 kSevenBitMask = 0x7FU;

UInt32 rd(const MAVO_I2cInstObj *inst, UInt32 reg)
{
    return Jorv_regRead32(inst->i2cRegs + reg) & kRegMask;
}

void wr(const MAVO_I2cInstObj *inst, UInt32 reg, UInt32 value)
{
    Jorv_regWrite32(inst->i2cRegs + reg, value & kRegMask);
}

// Takes the address of the handle so that the field itself becomes NULL. That makes a repeated
// call harmless and lets MAVO_i2cCreate recognise an instance without locks.
void deleteSem(Semaphore_Handle *sem)
{
    if (NULL != *sem) {
        Semaphore_delete(sem);
        *sem = NULL;
    }
}

Semaphore_Handle binarySem(Int32 count)
{
    Semaphore_Params prms;
    Semaphore_Params_init(&prms);
    prms.mode = Semaphore_Mode_BINARY;
    return Semaphore_create(count, &prms);
}

// Checks a handle by address alone, before anything is read through it. It must lie inside the
// pool and exactly at the start of an object, so a pointer into the middle of a slot is refused.
// Whether the slot is in use is a separate test on pi2cInstHandle.
Bool isPoolHandle(MAVO_I2cHandle handle)
{
    const UArg first = reinterpret_cast<UArg>(&gMavoI2cDrvObj[0]);
    const UArg at = reinterpret_cast<UArg>(handle);
    const UArg span = sizeof(gMavoI2cDrvObj);
    return (at >= first) && (at < first + span) && (((at - first) % sizeof(MAVO_I2cDriverObject)) == 0U);
}

/* Controller set-up: soft reset, clocks, own address, enable. */
Int32 i2c_init(MAVO_I2cInstObj *inst)
{
    wr(inst, I2C_SYSC, I2C_SYSC_SRST);
    // The controller is enabled while the reset is polled and switched off again afterwards, so
    // the prescaler and clock registers are written with it disabled.
    wr(inst, I2C_CON, I2C_CON_EN);
    UInt32 polls = 0U;
    while (0U == (rd(inst, I2C_SYSS) & I2C_SYSS_RDONE)) {
        if (++polls >= I2C_RESET_POLLS) {
            return I2C_ERR_TIMEOUT;
        }
        Task_sleep(1U);
    }
    wr(inst, I2C_SYSC, I2C_SYSC_RUN);
    wr(inst, I2C_CON, 0U);

    const UInt32 intClk = (inst->i2cBusFreq <= kSlowBusMaxKHz) ? kIntClkSlowKHz : kIntClkFastKHz;
    // Half a bus period in internal clock cycles. At 100 kHz: 4000 / 200 = 20, giving PSC 11, SCLL
    // 13 and SCLH 15. At 400 kHz: 12000 / 800 = 15, giving PSC 3, SCLL 8 and SCLH 10. Within the 1
    // to 400 kHz that MAVO_i2cInit accepts, d is at least 15, so subtracting the offsets cannot
    // wrap; a frequency of 0 would divide by zero.
    const UInt32 d = intClk / (2U * inst->i2cBusFreq);
    wr(inst, I2C_PSC, (kFnclkKHz / intClk) - 1U);
    wr(inst, I2C_SCLL, d - kScllOffset);
    wr(inst, I2C_SCLH, d - kSclhOffset);
    wr(inst, I2C_OA, I2C_OWN_ADDRESS);
    wr(inst, I2C_CON, I2C_CON_EN);
    // The polled mode leaves the interrupt enables alone, since it reads the status register
    // itself. Recovery calls in interrupt mode depend on this line to have the events enabled
    // again after the reset.
    if (I2C_OPMODE_INTERRUPT == inst->opMode) {
        wr(inst, I2C_IE, kIeUsed);
    }
    return 0;
}

// Clears old status first, then waits for the bus busy bit to go away, clearing it and sleeping
// one tick per round, for at most I2C_WAIT_ROUNDS sleeps. The final clear keeps events of an
// earlier transfer from being taken for those of the next. It does not repair the controller on a
// time-out; the transfer functions call i2c_init for that.
Int32 wait_for_bb(MAVO_I2cInstObj *inst)
{
    wr(inst, I2C_STAT, I2C_STAT_ALL);
    UInt32 rounds = 0U;
    UInt32 stat;
    while (0U != ((stat = rd(inst, I2C_STAT)) & I2C_STAT_BB)) {
        if (rounds++ >= I2C_WAIT_ROUNDS) {
            Jorv_printf(" I2C: timed out in wait_for_bb: I2C_STAT=%x !!!\n", (unsigned)stat);
            return I2C_ERR_TIMEOUT;
        }
        wr(inst, I2C_STAT, I2C_STAT_BB);
        Task_sleep(1U);
    }
    wr(inst, I2C_STAT, I2C_STAT_ALL);
    return 0;
}

// Sleeps one tick before each read and returns the first status with a bit of kPinBits set. After
// a time-out the returned value has none of these bits, so the caller finds neither receive nor
// transmit ready and treats it as an error; there is no separate error code.
UInt32 wait_for_pin(MAVO_I2cInstObj *inst)
{
    UInt32 stat = 0U;
    for (UInt32 round = 0U; round < I2C_WAIT_ROUNDS; round++) {
        Task_sleep(1U);
        stat = rd(inst, I2C_STAT);
        if (0U != (stat & kPinBits)) {
            return stat;
        }
    }
    /* This one message goes to the runtime's standard output. */
    printf("timed out in wait_for_pin: I2C_STAT=%x\n", (unsigned)stat);
    wr(inst, I2C_STAT, I2C_STAT_ALL);
    return stat;
}

void flush_fifo(MAVO_I2cInstObj *inst)
{
    /* Bounded like every wait: a receiver that keeps delivering stops here. */
    for (UInt32 round = 0U; (round < I2C_WAIT_ROUNDS) && (I2C_STAT_RRDY == rd(inst, I2C_STAT)); round++) {
        (void)rd(inst, I2C_DATA);
        wr(inst, I2C_STAT, I2C_STAT_RRDY);
        Task_sleep(1U);
    }
}

// Translates the caller's flags into one control register value. MAVO_I2C_READ adds no bit: a read
// is simply a transfer without MAVO_I2C_WRITE. Master, start, stop and write (0x036) give 0x8603
// with 7-bit addressing, and the same flags with read instead of write give 0x8403.
UInt32 conValue(const MAVO_I2cInstObj *inst, UInt32 flags)
{
    UInt32 con = I2C_CON_EN;
    if (1U == inst->is10BitAddr) {
        con |= I2C_CON_XSA;
    }
    if (0U != (flags & MAVO_I2C_MASTER)) {
        con |= I2C_CON_MST;
    }
    if (0U != (flags & MAVO_I2C_WRITE)) {
        con |= I2C_CON_TRX;
    }
    if (0U != (flags & MAVO_I2C_START)) {
        con |= I2C_CON_STT;
    }
    if (0U != (flags & MAVO_I2C_STOP)) {
        con |= I2C_CON_STP;
    }
    return con;
}

UInt32 slaveAddress(const MAVO_I2cInstObj *inst, UInt8 slaveAddr)
{
    // With 7-bit addressing the top bit is dropped, so 0xD0 goes out as 0x50.
    return (1U == inst->is10BitAddr) ? slaveAddr : (slaveAddr & kSevenBitMask);
}

/* Interrupt handler of one controller (argument: the instance object, which
 * outlives every handle). */
void i2c_isr(UArg arg)
{
    MAVO_I2cInstObj *inst = reinterpret_cast<MAVO_I2cInstObj *>(arg);
    const UInt32 enabled = rd(inst, I2C_IE);
    // Handles one status snapshot per round until no enabled event is left. The limit keeps an
    // event that never clears from holding the processor in the handler.
    for (UInt32 round = 0U;; round++) {
        if (round >= I2C_IRQ_MAX_ROUNDS) {
            Jorv_printf(" I2C: too much time in one irq !!!\n");
            return;
        }
        const UInt32 stat = rd(inst, I2C_STAT);
        if (0U == (stat & enabled)) {
            return;
        }
        // Clearing before handling means that an event arriving meanwhile sets its bit again and
        // is seen in the next round. Data bits must stay until the byte has been moved.
        wr(inst, I2C_STAT, stat & kStatKeepData);

        Int32 err = 0;
        if (0U != (stat & I2C_STAT_NACK)) {
            err |= static_cast<Int32>(I2C_STAT_NACK);
            // Overwrites the whole control register, which also drops the enable bit.
            // transferInterrupt restores it through i2c_init whenever it finds a missing
            // acknowledge.
            wr(inst, I2C_CON, I2C_CON_STP);
        }
        if (0U != (stat & I2C_STAT_AL)) {
            Jorv_printf(" I2C: Arbitration lost !!!\n");
            err |= static_cast<Int32>(I2C_STAT_AL);
        }
        // Each of these events ends the transfer. Plain register access ready leaves currError at
        // 0, which the waiting transferInterrupt reads as success. The error bits are stored
        // before the post so that the waiter finds them when it wakes.
        if (0U != (stat & (I2C_STAT_AL | I2C_STAT_NACK | I2C_STAT_ARDY))) {
            wr(inst, I2C_STAT, stat & kStatDataBits);
            inst->currError |= err;
            Semaphore_post(inst->completionSem);
            return;
        }
        /* Bytes move only in the transfer's own direction: a stray receive
         * event never overwrites the bytes of a transmit buffer. */
        const Bool transmit = (0U != (inst->currFlags & MAVO_I2C_WRITE));
        if (0U != (stat & (I2C_STAT_RRDY | I2C_STAT_RDR))) {
            // The data register is read even when the byte has no place to go, so the event can be
            // cleared. Bytes beyond the buffer length, or arriving after transferInterrupt has set
            // the length to 0, are dropped here.
            const UInt8 byte = static_cast<UInt8>(rd(inst, I2C_DATA));
            if (!transmit && (inst->currBufferLen > 0U) && (NULL != inst->currBuffer)) {
                *inst->currBuffer = byte;
                inst->currBuffer = inst->currBuffer + 1;
                inst->currBufferLen = inst->currBufferLen - 1U;
            }
            wr(inst, I2C_STAT, I2C_STAT_RRDY | I2C_STAT_RDR);
        } else if (0U != (stat & (I2C_STAT_XRDY | I2C_STAT_XDR))) {
            // With no bytes left the event is only acknowledged and nothing is written to the data
            // register.
            if (transmit && (inst->currBufferLen > 0U) && (NULL != inst->currBuffer)) {
                wr(inst, I2C_DATA, *inst->currBuffer);
                inst->currBuffer = inst->currBuffer + 1;
                inst->currBufferLen = inst->currBufferLen - 1U;
            }
            wr(inst, I2C_STAT, I2C_STAT_XRDY | I2C_STAT_XDR);
        } else {
            if (0U != (stat & I2C_STAT_ROVR)) {
                Jorv_printf(" I2C: Receive overrun !!!\n");
                inst->currError |= static_cast<Int32>(I2C_STAT_ROVR);
            }
            if (0U != (stat & I2C_STAT_XUDF)) {
                Jorv_printf(" I2C: Transmit underflow !!!\n");
                inst->currError |= static_cast<Int32>(I2C_STAT_XUDF);
            }
        }
    }
}

// Moves the bytes in the caller's own task, taking the status from wait_for_pin before each one.
// Its waits are fixed, so xfer->timeout has no influence here. A failure gives 1, except for a bus
// that stays busy, which gives I2C_ERR_TIMEOUT.
Int32 transferPolled(MAVO_I2cInstObj *inst, const MAVO_I2cXferParams *xfer)
{
    if (0U == (xfer->flags & MAVO_I2C_IGNORE_BUS_BUSY)) {
        const Int32 bb = wait_for_bb(inst);
        if (0 != bb) {
            (void)i2c_init(inst);
            return bb;
        }
    }
    wr(inst, I2C_SA, slaveAddress(inst, xfer->slaveAddr));
    wr(inst, I2C_CNT, xfer->bufLen);
    // This write starts the transfer, so the address and the count must already be in place.
    wr(inst, I2C_CON, conValue(inst, xfer->flags));
    UInt32 stat = wait_for_pin(inst);

    Bool error = FALSE;
    const Bool isWrite = (0U != (xfer->flags & MAVO_I2C_WRITE));
    for (UInt32 i = 0U; i < xfer->bufLen; i++) {
        const Bool last = (i + 1U == xfer->bufLen);
        if (!isWrite) {
            if (0U != (stat & I2C_STAT_RRDY)) {
                xfer->buffer[i] = static_cast<UInt8>(rd(inst, I2C_DATA));
                Task_sleep(kPolledByteSleep);
                // After the last byte there is nothing more to wait for; another wait could run
                // through all its rounds.
                if (!last) {
                    stat = wait_for_pin(inst);
                }
            } else {
                // stat is not refreshed after an error, so the remaining rounds pass quickly
                // without touching the data register or waiting again.
                error = TRUE;
            }
        } else {
            if (0U != (stat & I2C_STAT_XRDY)) {
                wr(inst, I2C_DATA, xfer->buffer[i]);
                if (!last) {
                    stat = wait_for_pin(inst);
                }
            } else {
                error = TRUE;
            }
        }
    }
    Task_sleep(kPolledByteSleep);
    if (0U != (rd(inst, I2C_STAT) & I2C_STAT_NACK)) {
        error = TRUE;
    }
    // Without a stop condition the transfer may be continued by another call, so status and count
    // are tidied up only when the caller asked for the stop.
    if (0U != (xfer->flags & MAVO_I2C_STOP)) {
        flush_fifo(inst);
        wr(inst, I2C_STAT, I2C_STAT_ALL);
        wr(inst, I2C_CNT, 0U);
    }
    if (error) {
        (void)i2c_init(inst);
        return 1;
    }
    return 0;
}

// Hands the buffer to i2c_isr through the instance fields, starts the controller and sleeps on
// completionSem until the handler posts it. The caller must hold devBusySem, because there is one
// set of these fields per instance.
Int32 transferInterrupt(MAVO_I2cInstObj *inst, const MAVO_I2cXferParams *xfer)
{
    if (0U == (xfer->flags & MAVO_I2C_IGNORE_BUS_BUSY)) {
        const Int32 bb = wait_for_bb(inst);
        if (0 != bb) {
            (void)i2c_init(inst);
            return bb;
        }
    }
    wr(inst, I2C_SA, slaveAddress(inst, xfer->slaveAddr));
    {
        // The four fields describe one transfer and are replaced together, so the handler cannot
        // pair a new buffer with an old length or direction. This has to happen before the control
        // register write below starts the transfer.
        Tarnos_MaskLock mask;
        inst->currBuffer = xfer->buffer;
        inst->currBufferLen = xfer->bufLen;
        inst->currFlags = xfer->flags;
        inst->currError = 0;
    }
    /* A completion left over from an earlier, timed-out transfer must not
     * end this one. */
    (void)Semaphore_pend(inst->completionSem, TARNOS_NO_WAIT);
    wr(inst, I2C_BUF, rd(inst, I2C_BUF) | I2C_BUF_RXFIFO_CLR | I2C_BUF_TXFIFO_CLR);
    wr(inst, I2C_CNT, xfer->bufLen);
    wr(inst, I2C_CON, conValue(inst, xfer->flags));

    // Only the endless request is replaced, by 100 ticks; a finite time-out is used as given, even
    // when it is longer.
    const UInt32 wait = (TARNOS_WAIT_FOREVER == xfer->timeout) ? I2C_XFER_MAX_WAIT_TICKS : xfer->timeout;
    const Bool completed = Semaphore_pend(inst->completionSem, wait);
    Int32 err;
    {
        Tarnos_MaskLock mask;
        // A length of 0 stops the handler from touching the caller's buffer, which may be reused
        // or gone once this function has returned. This matters most after a time-out, when the
        // controller may still be delivering events.
        inst->currBufferLen = 0U;
        err = inst->currError;
    }

    if (!completed) {
        Jorv_printf(" I2C: Either timeout or some error !!!\n");
        (void)i2c_init(inst);
        return I2C_ERR_TIMEOUT;
    }
    if (0 == err) {
        return 0;
    }
    // Bus errors are tested before a missing acknowledge, so when both bits are set (0x0003) the
    // result is I2C_ERR_BUS, and MAVO_I2C_IGNORE_NACK does not hide it.
    if (0U != (static_cast<UInt32>(err) & kErrBusMask)) {
        (void)i2c_init(inst);
        return I2C_ERR_BUS;
    }
    if (0U != (static_cast<UInt32>(err) & I2C_STAT_NACK)) {
        // Success here means only that the caller accepts a missing acknowledge; the buffer may
        // not have been moved completely. The controller still has to be set up again, because the
        // handler has overwritten its control register.
        if (0U != (xfer->flags & MAVO_I2C_IGNORE_NACK)) {
            (void)i2c_init(inst);
            return 0;
        }
        if (0U != (xfer->flags & MAVO_I2C_STOP)) {
            wr(inst, I2C_CON, rd(inst, I2C_CON) | I2C_CON_STP);
        }
        (void)i2c_init(inst);
        return TRLX_EFAIL;
    }
    Jorv_printf(" I2C: Either timeout or some error !!!\n");
    (void)i2c_init(inst);
    return I2C_ERR_TIMEOUT;
}

} // namespace

Int32 MAVO_i2cInit(UInt32 numInstance, const MAVO_I2cInitParams *initParams)
{
    if (!gI2cModuleCleared) {
        memset(gMavoI2cInstObj, 0, sizeof(gMavoI2cInstObj));
        memset(gMavoI2cDrvObj, 0, sizeof(gMavoI2cDrvObj));
        gI2cModuleCleared = TRUE;
    }
    // The frequency limits protect the divisions in i2c_init. DMA and unknown modes are refused
    // here, which lets MAVO_i2cTransfer treat everything that is not polled as interrupt-driven.
    if ((numInstance >= I2C_NUM_INSTANCES) || (NULL == initParams) || (0U == initParams->i2cBusFreq) ||
        (initParams->i2cBusFreq > I2C_MAX_BUS_FREQ_KHZ) || (I2C_OPMODE_DMA == initParams->opMode) ||
        (initParams->opMode > I2C_OPMODE_DMA)) {
        JORV_ERRPRINT("EBADARGS: I2C instance %u init parameters refused\n", (unsigned)numInstance);
        return TRLX_EBADARGS;
    }
    MAVO_I2cInstObj *inst = &gMavoI2cInstObj[numInstance];
    if (I2C_OPENED == inst->state) {
        /* Re-initialising an instance in use would pull the controller and
         * its locks from under its users. */
        JORV_ERRPRINT("DEVICE_INUSE: I2C instance %u is open\n", (unsigned)numInstance);
        return TRLX_EDEVICE_INUSE;
    }
    /* A second init replaces the locks of the first instead of leaking them. */
    deleteSem(&inst->devBusySem);
    deleteSem(&inst->sem);
    deleteSem(&inst->completionSem);

    inst->i2cRegs = initParams->i2cRegs;
    inst->intNum = initParams->i2cIntNum;
    inst->isMasterMode = initParams->isMasterMode;
    inst->opMode = initParams->opMode;
    inst->i2cBusFreq = initParams->i2cBusFreq;
    inst->is10BitAddr = initParams->is10BitAddr;
    inst->i2cOwnAddr = initParams->i2cOwnAddr;

    // The two locks start at 1, meaning free, while completionSem starts at 0, because no transfer
    // has finished yet. If any creation fails, those made before it are deleted; sem is then NULL
    // and MAVO_i2cCreate refuses the instance.
    inst->devBusySem = binarySem(1);
    if (NULL == inst->devBusySem) {
        Jorv_printf(" I2C: devBusySem semaphore create failed !!!\n");
        return TRLX_EALLOC;
    }
    inst->sem = binarySem(1);
    if (NULL == inst->sem) {
        Jorv_printf(" I2C: sem semaphore create failed !!!\n");
        deleteSem(&inst->devBusySem);
        return TRLX_EALLOC;
    }
    inst->completionSem = binarySem(0);
    if (NULL == inst->completionSem) {
        Jorv_printf(" I2C: completionSem semaphore create failed !!!\n");
        deleteSem(&inst->sem);
        deleteSem(&inst->devBusySem);
        return TRLX_EALLOC;
    }
    inst->state = I2C_CREATED;
    inst->instanceId = numInstance;
    inst->numOpens = 0U;
    return 0;
}

// Reserves a free slot for the caller; the first open also sets up the controller and its
// interrupt, and later ones only share it. NULL covers each failure: bad number, no init, no free
// slot, reset time-out or a refused interrupt.
MAVO_I2cHandle MAVO_i2cCreate(UInt32 instanceId)
{
    if (instanceId >= I2C_NUM_INSTANCES) {
        return NULL;
    }
    MAVO_I2cInstObj *inst = &gMavoI2cInstObj[instanceId];
    if (NULL == inst->sem) {
        return NULL; /* never initialised */
    }
    Tarnos_SemLock lock(inst->sem);

    // I2C_DELETED is not accepted here. After the last handle has been deleted, the instance needs
    // a new MAVO_i2cInit before it can be opened again.
    const Bool firstOpen = (I2C_CREATED == inst->state) || (I2C_CLOSED == inst->state);
    if (!firstOpen && (I2C_OPENED != inst->state)) {
        return NULL;
    }
    MAVO_I2cHandle handle = NULL;
    for (UInt32 i = 0U; i < I2C_NUM_OPENS; i++) {
        // Each instance owns four consecutive slots: instance 2 uses 8 to 11, so its second slot
        // is 9.
        MAVO_I2cDriverObject *obj = &gMavoI2cDrvObj[(instanceId * I2C_NUM_OPENS) + i];
        if (NULL == obj->pi2cInstHandle) {
            handle = obj;
            break;
        }
    }
    if (NULL == handle) {
        return NULL;
    }
    handle->callBack = NULL;
    handle->appData = NULL;
    handle->pi2cInstHandle = inst;

    if (firstOpen) {
        static const UInt32 kCleared[] = {I2C_CON, I2C_PSC, I2C_SCLL, I2C_SCLH, I2C_BUF, I2C_SYSC, I2C_WE};
        for (UInt32 reg : kCleared) {
            wr(inst, reg, 0U);
        }
        if (0 != i2c_init(inst)) {
            Jorv_printf(" I2C: I2C Initialization failed !!!");
            // Gives the reserved slot back. State and open count are still unchanged, so the next
            // call is again a first open and repeats the whole set-up.
            handle->pi2cInstHandle = NULL;
            return NULL;
        }
        if (I2C_OPMODE_INTERRUPT == inst->opMode) {
            wr(inst, I2C_IE, kIeUsed);
            Hwi_Params prms;
            Hwi_Params_init(&prms);
            prms.arg = reinterpret_cast<UArg>(inst);
            prms.enableInt = TRUE;
            inst->hwiHandle = Hwi_create(static_cast<Int32>(inst->intNum), i2c_isr, &prms);
            if (NULL == inst->hwiHandle) {
                Jorv_printf(" I2C: Interrupt registration failed !!!");
                handle->pi2cInstHandle = NULL;
                return NULL;
            }
        }
        wr(inst, I2C_STAT, I2C_STAT_ALL);
    }
    // Counted only after the set-up has succeeded, so numOpens matches the handles given out.
    inst->numOpens++;
    inst->state = I2C_OPENED;
    return handle;
}

// Frees the slot and, with the last handle, removes the interrupt. The semaphores stay until the
// next MAVO_i2cInit replaces them. Taking sem does not wait for a running transfer, so callers
// must have finished theirs first.
Int32 MAVO_i2cDelete(MAVO_I2cHandle handle)
{
    if (NULL == handle) {
        return TRLX_EINVALID_PARAMS;
    }
    if (!isPoolHandle(handle) || (NULL == handle->pi2cInstHandle)) {
        return TRLX_EBADARGS;
    }
    MAVO_I2cInstObj *inst = handle->pi2cInstHandle;
    Tarnos_SemLock lock(inst->sem);
    if (I2C_OPENED == inst->state) {
        inst->numOpens--;
        if (0U == inst->numOpens) {
            inst->state = I2C_DELETED;
            if (NULL != inst->hwiHandle) {
                Hwi_delete(&inst->hwiHandle);
                inst->hwiHandle = NULL;
            }
        }
    }
    // This marks the slot as free for MAVO_i2cCreate, and a second delete of the same handle then
    // gives TRLX_EBADARGS unless the slot has been handed out again.
    handle->pi2cInstHandle = NULL;
    handle->callBack = NULL;
    handle->appData = NULL;
    return 0;
}

Int32 MAVO_i2cTransfer(MAVO_I2cHandle handle, const MAVO_I2cXferParams *xfer)
{
    if ((NULL == handle) || (NULL == xfer) || (NULL == xfer->buffer) || (0U == xfer->bufLen) ||
        (xfer->bufLen > I2C_MAX_BUF_LEN) || !isPoolHandle(handle) || (NULL == handle->pi2cInstHandle)) {
        return TRLX_EBADARGS;
    }
    // A zero time-out is refused in both modes, although only the interrupt-driven one uses the
    // value.
    if (0U == xfer->timeout) {
        return TRLX_ETIMEOUT;
    }
    MAVO_I2cInstObj *inst = handle->pi2cInstHandle;
    // Waiting for the controller has its own limit of 5000 ticks, which is not taken from
    // xfer->timeout. A call can therefore last longer than the caller's time-out.
    if (!Semaphore_pend(inst->devBusySem, I2C_WAIT_ROUNDS)) {
        /* Another transfer still owns the controller: leave it alone. */
        Jorv_printf(" I2C: controller busy, transfer not started !!!\n");
        return I2C_ERR_TIMEOUT;
    }
    Int32 status;
    if (I2C_OPMODE_POLLED == inst->opMode) {
        status = transferPolled(inst, xfer);
    } else {
        status = transferInterrupt(inst, xfer);
    }
    // Both transfer functions report failure through their result, so this single post releases
    // the controller on success and failure alike.
    Semaphore_post(inst->devBusySem);
    return status;
}

// Addresses the device with a one-byte read and looks for a missing acknowledge. An instance that
// is not open and the controller's own address also give 1, so that result does not prove that no
// device is there.
Int32 MAVO_i2cProbe(UInt32 instanceId, UInt8 slaveAddr)
{
    if ((instanceId >= I2C_NUM_INSTANCES) || (I2C_OPENED != gMavoI2cInstObj[instanceId].state)) {
        return 1;
    }
    MAVO_I2cInstObj *inst = &gMavoI2cInstObj[instanceId];
    if (rd(inst, I2C_OA) == slaveAddr) {
        return 1;
    }
    // Interrupts are disabled for the probe; otherwise i2c_isr could clear the status bit tested
    // below and post completionSem with no transfer waiting. The old value is kept because it
    // depends on the operating mode.
    const UInt32 ie = rd(inst, I2C_IE);
    wr(inst, I2C_IE, 0U);
    (void)wait_for_bb(inst);
    wr(inst, I2C_CNT, 1U);
    wr(inst, I2C_SA, slaveAddr);
    // No transmit bit, so this is a read: the value is 0x8403, with start and stop in the same
    // write.
    wr(inst, I2C_CON, I2C_CON_EN | I2C_CON_MST | I2C_CON_STP | I2C_CON_STT);
    Task_sleep(kProbeSleep);
    Int32 result;
    if (0U != (rd(inst, I2C_STAT) & I2C_STAT_NACK)) {
        wr(inst, I2C_STAT, I2C_STAT_ALL);
        wr(inst, I2C_CON, rd(inst, I2C_CON) | I2C_CON_STP);
        Task_sleep(kProbeSleep);
        (void)wait_for_bb(inst);
        result = 1;
    } else {
        // The device answered, so the byte it sent is read and discarded to keep it out of the
        // next transfer.
        flush_fifo(inst);
        wr(inst, I2C_STAT, I2C_STAT_ALL);
        result = 0;
    }
    flush_fifo(inst);
    wr(inst, I2C_CNT, 0U);
    wr(inst, I2C_STAT, I2C_STAT_ALL);
    // Restored last, after the status has been cleared, so that no event of the probe reaches the
    // handler.
    wr(inst, I2C_IE, ie);
    return result;
}
