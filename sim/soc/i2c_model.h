/*
 * I2C in the simulation: the SoC's four I2C controllers, the bus behind each
 * of them with a transaction log, and the device models on the buses.
 *
 *   I2cControllerModel  the controller's registers (I2C_STAT write-1-to-clear,
 *                       interrupt line high while an enabled status bit is
 *                       set, soft reset, start / repeated start / stop,
 *                       byte-by-byte transmit and receive) with fault switches
 *   I2cBus              routes each transfer to the device at its 7-bit
 *                       address and logs start, address, bytes, acks, stop
 *   I2cDevice           what a device model implements (see I2C_MODELS notes
 *                       in the brief): start/write/read/stop
 *   I2cRegDevice        an 8-bit register-file device (register pointer, then
 *                       data, auto-increment): most device models derive from it
 *
 * Controllers: instance 0 at 0x48028000 (line 41), 1 at 0x4802A000 (42),
 * 2 at 0x4819C000 (42), 3 at 0x4819E000 (0). sim::i2cController(n) attaches
 * the model on first use; sim::i2cBus(n) is the bus behind it. Power-on reset
 * clears the log and the faults, resets every attached device, and keeps the
 * devices attached (test-local devices detach in their destructor).
 *
 * Controller behaviour, as the driver sees it:
 *  - I2C_CON write with STT and EN: start (repeated start when the bus is
 *    still held by this controller), address I2C_SA (low 7 bits) with the
 *    direction of TRX. No device or a NACK: NACK status, bus held until a
 *    stop. Transmit: XRDY while bytes of I2C_CNT remain; each I2C_DATA write
 *    sends one byte; after the last byte a stop when STP was set and ARDY.
 *    Receive: the I2C_CNT bytes are received into the FIFO at once (the last
 *    one not acknowledged by the master), a stop follows when STP was set;
 *    RRDY while the FIFO holds data; ARDY once the FIFO is read empty.
 *  - A write of STP (with STT clear) while the bus is held: stop.
 *  - XRDY and RRDY are levels: clearing them while the condition still holds
 *    sets them again; XRDY drops by itself once no byte is wanted any more.
 *  - I2C_STAT bit 12 (BB) reads 1 while the bus is held (or stuck busy).
 *  - I2C_SYSC bit 1: soft reset (registers to power-on values, bus released
 *    without a stop); I2C_SYSS bit 0 reads 1 from the first read on.
 */
#ifndef SIM_I2C_MODEL_H
#define SIM_I2C_MODEL_H

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sim/core/regmodel_util.h"

namespace sim {

/* ------------------------------------------------------------ devices */
class I2cDevice {
public:
    I2cDevice(const char *name, UInt8 address) : name_(name), address_(address) {}
    virtual ~I2cDevice();

    const char *name() const { return name_; }
    UInt8 address() const { return address_; }

    /* Power-on state (called at power-on reset and when attached). */
    virtual void reset() {}
    /* Addressed after a (repeated) start; false = no acknowledge. */
    virtual bool start(bool read)
    {
        (void)read;
        return true;
    }
    /* The master sends a byte; false = no acknowledge. */
    virtual bool write(UInt8 byte) = 0;
    /* The master reads a byte (ack: the master acknowledges it, i.e. wants more). */
    virtual UInt8 read(bool ack) = 0;
    /* Stop condition (or the master left the device for another address). */
    virtual void stop() {}

    /* Fault: the device does not answer its address. Cleared by reset. */
    bool absent = false;

private:
    const char *name_;
    UInt8 address_;
};

/* A device of 8-bit registers: after a start for writing, the first byte is
 * the register pointer and further bytes are written from there on (auto
 * increment); reads return registers from the pointer on. */
class I2cRegDevice : public I2cDevice {
public:
    I2cRegDevice(const char *name, UInt8 address) : I2cDevice(name, address) {}

    void reset() override;
    bool start(bool read) override;
    bool write(UInt8 byte) override;
    UInt8 read(bool ack) override;

    /* Register file, bypassing behaviour (tests). */
    UInt8 peekReg(UInt8 reg) const { return regs_[reg]; }
    void pokeReg(UInt8 reg, UInt8 value) { regs_[reg] = value; }

    struct RegWrite {
        UInt8 reg;
        UInt8 value;
    };
    /* Every register write the device received, in order. */
    const std::vector<RegWrite> &regWrites() const { return writes_; }
    void clearRegWrites() { writes_.clear(); }

    /* Fault: a register pointer byte with one of these values is not
     * acknowledged. Cleared by reset. */
    std::set<UInt8> nackRegs;

protected:
    /* Behaviour of a register write / read; the defaults store / return. */
    virtual void writeReg(UInt8 reg, UInt8 value) { regs_[reg] = value; }
    virtual UInt8 readReg(UInt8 reg) { return regs_[reg]; }

    UInt8 regs_[256] = {};

private:
    std::vector<RegWrite> writes_;
    UInt8 pointer_ = 0u;
    bool expectPointer_ = false;
};

/* -------------------------------------------------------------- the bus */
struct I2cEvent {
    enum class Kind { Start, RepeatedStart, Address, Write, Read, Stop, ArbitrationLost };
    Kind kind;
    UInt8 addr;  /* Address, ArbitrationLost: the 7-bit address */
    bool read;   /* Address: direction */
    UInt8 data;  /* Write, Read: the byte */
    bool ack;    /* Address, Write: the device acknowledged; Read: the master did */
    UInt32 tick;
};

class I2cBus {
public:
    explicit I2cBus(UInt32 id) : id_(id) {}

    UInt32 id() const { return id_; }
    /* Devices are not owned; attaching resets the device. */
    void attach(I2cDevice *device);
    void detach(I2cDevice *device);
    I2cDevice *find(UInt8 address) const;

    /* The transaction log since reset / clearLog(). */
    const std::vector<I2cEvent> &log() const { return log_; }
    void clearLog();
    /* The log as text: "S 58W+ 08+ Sr 58R+ =12- P" (S start, Sr repeated
     * start, aaW/aaR address and direction, dd written byte, =dd read byte,
     * +/- acknowledged or not, AL arbitration lost, P stop). */
    std::string transcript() const;
    static std::string transcript(const std::vector<I2cEvent> &events);

    /* Controller side. */
    bool start(UInt8 address, bool read);
    bool write(UInt8 byte);
    UInt8 read(bool ack);
    void stop();
    void arbitrationLost(UInt8 address);
    /* The controller let go of the bus without a stop (soft reset). */
    void release();
    bool held() const { return held_; }

    void reset();

    /* The bus's state for a snapshot of the simulation (sim/core/snapshot.h):
     * its log is cut back, not copied. */
    std::function<void()> saveState();

private:
    void add(I2cEvent::Kind kind, UInt8 addr = 0u, bool read = false, UInt8 data = 0u, bool ack = false);

    UInt32 id_;
    std::vector<I2cDevice *> devices_;
    std::vector<I2cEvent> log_;
    UInt32 logEpoch_ = 0u; /* the log only grows until it is cleared */
    I2cDevice *current_ = nullptr;
    bool held_ = false;
};

/* ------------------------------------------------------- the controller */
class I2cControllerModel : public RegModel {
public:
    static constexpr UInt32 NUM_INSTANCES = 4u;
    static constexpr UInt32 SIZE = 0x100u;
    static UInt32 baseOf(UInt32 inst);
    static UInt32 lineOf(UInt32 inst);

    I2cControllerModel(UInt32 inst, I2cBus *bus);

    UInt32 read(UInt32 offset) override;
    void write(UInt32 offset, UInt32 value) override;
    void reset() override;

    /* Fault switches (cleared by power-on reset, kept by the soft reset). */
    bool arbitrationLoss = false; /* every start loses arbitration */
    bool stuckBusy = false;       /* BB reads 1 for ever */
    bool lostCompletion = false;  /* a transfer's end (ARDY) never comes */
    bool resetNeverDone = false;  /* I2C_SYSS reset-done never reads 1 */
    void loseInterrupts(bool on) { irq_.lost = on; update(); }
    /* Fault: from the next start condition on, the status bits are set and
     * come back after each of the next `writes` firmware writes to I2C_STAT
     * (an event source that keeps firing). */
    void babble(UInt32 bits, UInt32 writes)
    {
        babbleBits_ = bits;
        babbleArmed_ = writes;
    }
    /* Hardware side: raise status bits (e.g. overrun). */
    void raiseStatus(UInt32 bits);

    bool lineHigh() const { return irq_.high(); }
    UInt32 softResets() const { return softResets_; }
    UInt32 instance() const { return inst_; }

private:
    void softReset();
    void control(UInt32 value);
    void dataWrite(UInt32 value);
    UInt32 dataRead();
    void endTransfer();
    void levels();
    void update();
    UInt32 &reg(UInt32 offset) { return regs_[offset / 4u]; }

    UInt32 inst_;
    I2cBus *bus_;
    IrqLine irq_;
    enum class Xfer { Idle, Tx, Rx, Done } xfer_ = Xfer::Idle;
    UInt32 remaining_ = 0u;
    bool stopAtEnd_ = false;
    std::deque<UInt8> rxFifo_;
    UInt32 softResets_ = 0u;
    UInt32 babbleBits_ = 0u;
    UInt32 babbleArmed_ = 0u;
    UInt32 babbleLeft_ = 0u;
};

/* The controller model of instance inst (0..3), attached on first use. */
I2cControllerModel &i2cController(UInt32 inst);
/* The bus behind controller inst. */
I2cBus &i2cBus(UInt32 inst);
/* All four controllers on the bus. */
void attachI2cModels();

} // namespace sim

#endif
