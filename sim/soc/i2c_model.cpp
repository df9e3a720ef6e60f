/*
 * I2C controllers, buses and the register-file device; see i2c_model.h.
 */
#include "sim/soc/i2c_model.h"

#include <stdio.h>

#include <algorithm>

#include "sim/core/snapshot.h"

namespace sim {

namespace {

/* Register offsets and bits the model acts on (the controller's map). */
constexpr UInt32 SYSC = 0x10u;
constexpr UInt32 IE = 0x84u;
constexpr UInt32 STAT = 0x88u;
constexpr UInt32 SYSS = 0x90u;
constexpr UInt32 BUF = 0x94u;
constexpr UInt32 CNT = 0x98u;
constexpr UInt32 DATA = 0x9Cu;
constexpr UInt32 CON = 0xA4u;
constexpr UInt32 SA = 0xACu;

constexpr UInt32 ST_AL = 0x0001u;
constexpr UInt32 ST_NACK = 0x0002u;
constexpr UInt32 ST_ARDY = 0x0004u;
constexpr UInt32 ST_RRDY = 0x0008u;
constexpr UInt32 ST_XRDY = 0x0010u;
// Not stored in the STAT register: read() derives it from the bus, so writing STAT cannot clear
// it.
constexpr UInt32 ST_BB = 0x1000u;

constexpr UInt32 CON_EN = 0x8000u;
constexpr UInt32 CON_TRX = 0x0200u;
constexpr UInt32 CON_STP = 0x0002u;
constexpr UInt32 CON_STT = 0x0001u;
constexpr UInt32 BUF_CLR = 0x4040u;
constexpr UInt32 BUF_RXCLR = 0x4000u;
constexpr UInt32 SYSC_SRST = 0x0002u;
constexpr UInt32 REG_MASK = 0xFFFFu;

constexpr UInt32 kBase[I2cControllerModel::NUM_INSTANCES] = {0x48028000u, 0x4802A000u, 0x4819C000u, 0x4819E000u};
constexpr UInt32 kLine[I2cControllerModel::NUM_INSTANCES] = {41u, 42u, 42u, 0u};

I2cBus *gBuses[I2cControllerModel::NUM_INSTANCES];
I2cControllerModel *gControllers[I2cControllerModel::NUM_INSTANCES];

} // namespace

/* ------------------------------------------------------------ devices */
I2cDevice::~I2cDevice()
{
    // A destroyed device leaves whichever buses hold it, so no bus keeps a dangling pointer.
    for (I2cBus *b : gBuses) {
        if (b != nullptr) {
            b->detach(this);
        }
    }
}

void I2cRegDevice::reset()
{
    std::fill(std::begin(regs_), std::end(regs_), UInt8{0});
    writes_.clear();
    // The refused registers go too. I2cBus::attach() resets the device, so a test fills nackRegs
    // after attaching.
    nackRegs.clear();
    pointer_ = 0u;
    expectPointer_ = false;
}

// A write transfer begins with the register pointer. A read keeps the pointer as it stands, which
// is how a pointer write followed by a repeated start reads the chosen register.
bool I2cRegDevice::start(bool read)
{
    expectPointer_ = !read;
    return true;
}

bool I2cRegDevice::write(UInt8 byte)
{
    if (expectPointer_) {
        // A refused pointer byte leaves pointer_ as it was and expectPointer_ set.
        if (nackRegs.count(byte) != 0u) {
            return false;
        }
        pointer_ = byte;
        expectPointer_ = false;
        return true;
    }
    writes_.push_back(RegWrite{pointer_, byte});
    writeReg(pointer_, byte);
    // The pointer steps after each data byte and wraps from 0xFF to 0: bytes 10 AA BB put AA in
    // register 0x10 and BB in 0x11.
    pointer_ = static_cast<UInt8>(pointer_ + 1u);
    return true;
}

UInt8 I2cRegDevice::read(bool ack)
{
    (void)ack;
    const UInt8 v = readReg(pointer_);
    pointer_ = static_cast<UInt8>(pointer_ + 1u);
    return v;
}

/* -------------------------------------------------------------- the bus */
void I2cBus::attach(I2cDevice *device)
{
    // Attaching a device twice lists it once, but still resets it.
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
        devices_.push_back(device);
    }
    device->absent = false;
    device->reset();
}

void I2cBus::detach(I2cDevice *device)
{
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
    // Forgotten without a stop() call: when the device's destructor leads here, its derived part
    // is already gone.
    if (current_ == device) {
        current_ = nullptr;
    }
}

// The first device attached with the address answers, should two share it.
I2cDevice *I2cBus::find(UInt8 address) const
{
    for (I2cDevice *d : devices_) {
        if (d->address() == address) {
            return d;
        }
    }
    return nullptr;
}

void I2cBus::add(I2cEvent::Kind kind, UInt8 addr, bool read, UInt8 data, bool ack)
{
    log_.push_back(I2cEvent{kind, addr, read, data, ack, ticks()});
}

bool I2cBus::start(UInt8 address, bool read)
{
    add(held_ ? I2cEvent::Kind::RepeatedStart : I2cEvent::Kind::Start);
    I2cDevice *dev = find(address);
    // A repeated start to another address ends the earlier device's transfer; the same device goes
    // on without a stop().
    if (current_ != nullptr && current_ != dev) {
        current_->stop();
    }
    // The bus is held whether or not the address is acknowledged, so after a refused address it
    // stays busy until a stop or release.
    held_ = true;
    const bool ack = (dev != nullptr) && !dev->absent && dev->start(read);
    add(I2cEvent::Kind::Address, address, read, 0u, ack);
    current_ = ack ? dev : nullptr;
    return ack;
}

bool I2cBus::write(UInt8 byte)
{
    const bool ack = (current_ != nullptr) && current_->write(byte);
    add(I2cEvent::Kind::Write, 0u, false, byte, ack);
    return ack;
}

UInt8 I2cBus::read(bool ack)
{
    /* Nobody drives the lines: they read high. */
    const UInt8 v = (current_ != nullptr) ? current_->read(ack) : UInt8{0xFF};
    add(I2cEvent::Kind::Read, 0u, true, v, ack);
    return v;
}

void I2cBus::stop()
{
    // A stop on a free bus logs nothing.
    if (!held_) {
        return;
    }
    add(I2cEvent::Kind::Stop);
    release();
}

// Frees the bus without logging a Stop, unlike stop(); the controller uses it for soft reset and
// lost arbitration.
void I2cBus::release()
{
    if (current_ != nullptr) {
        current_->stop();
    }
    current_ = nullptr;
    held_ = false;
}

void I2cBus::arbitrationLost(UInt8 address)
{
    add(I2cEvent::Kind::ArbitrationLost, address);
}

void I2cBus::clearLog()
{
    log_.clear();
    logEpoch_ = newLogEpoch();
}

// The log is saved apart from the rest of the state. Devices are held by pointer, so their
// registers are not part of this copy. The saved objects are shared and not moved from, so the
// returned function can run more than once.
std::function<void()> I2cBus::saveState()
{
    auto log = std::make_shared<const std::vector<I2cEvent>>(log_);
    auto state = std::make_shared<I2cBus>(*this);
    state->log_.clear();
    return [this, state, log] {
        // Taken out first, because the assignment below replaces log_ with the saved copy's empty
        // one.
        std::vector<I2cEvent> now = std::move(log_);
        UInt32 epoch = logEpoch_;
        *this = *state;
        putBackLog(&now, &epoch, *log, logEpoch_);
        log_ = std::move(now);
    };
}

void I2cBus::reset()
{
    clearLog();
    current_ = nullptr;
    held_ = false;
    // The loop runs over a copy, so a device whose reset() attaches or detaches does not disturb
    // the iteration.
    std::vector<I2cDevice *> devices = devices_;
    for (I2cDevice *d : devices) {
        d->absent = false;
        d->reset();
    }
}

std::string I2cBus::transcript() const
{
    return transcript(log_);
}

// Events are separated by spaces. Setting pointer 0x10 of device 0x50 and reading one byte 0xAB
// back gives "S 50W+ 10+ Sr 50R+ =ab- P"; + and - are the acknowledge.
std::string I2cBus::transcript(const std::vector<I2cEvent> &events)
{
    std::string out;
    char buf[16];
    for (const I2cEvent &e : events) {
        switch (e.kind) {
        case I2cEvent::Kind::Start:
            snprintf(buf, sizeof buf, "S");
            break;
        case I2cEvent::Kind::RepeatedStart:
            snprintf(buf, sizeof buf, "Sr");
            break;
        case I2cEvent::Kind::Address:
            snprintf(buf, sizeof buf, "%02x%c%c", e.addr, e.read ? 'R' : 'W', e.ack ? '+' : '-');
            break;
        case I2cEvent::Kind::Write:
            snprintf(buf, sizeof buf, "%02x%c", e.data, e.ack ? '+' : '-');
            break;
        case I2cEvent::Kind::Read:
            snprintf(buf, sizeof buf, "=%02x%c", e.data, e.ack ? '+' : '-');
            break;
        case I2cEvent::Kind::Stop:
            snprintf(buf, sizeof buf, "P");
            break;
        case I2cEvent::Kind::ArbitrationLost:
            snprintf(buf, sizeof buf, "AL");
            break;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += buf;
    }
    return out;
}

/* ------------------------------------------------------- the controller */
UInt32 I2cControllerModel::baseOf(UInt32 inst)
{
    return kBase[inst];
}

UInt32 I2cControllerModel::lineOf(UInt32 inst)
{
    return kLine[inst];
}

I2cControllerModel::I2cControllerModel(UInt32 inst, I2cBus *bus)
    : RegModel("i2c", kBase[inst], SIZE), inst_(inst), bus_(bus), irq_(kLine[inst])
{
}

void I2cControllerModel::reset()
{
    RegModel::reset();
    // The fault switches are cleared here but not by softReset(), so an injected fault outlasts
    // the firmware's own reset of the controller.
    arbitrationLoss = false;
    stuckBusy = false;
    lostCompletion = false;
    resetNeverDone = false;
    irq_.reset();
    xfer_ = Xfer::Idle;
    remaining_ = 0u;
    stopAtEnd_ = false;
    rxFifo_.clear();
    softResets_ = 0u;
    babbleBits_ = 0u;
    babbleArmed_ = 0u;
    babbleLeft_ = 0u;
}

void I2cControllerModel::softReset()
{
    RegModel::reset();
    xfer_ = Xfer::Idle;
    remaining_ = 0u;
    rxFifo_.clear();
    if (bus_->held()) {
        // The transfer is cut off with no Stop in the log.
        bus_->release();
    }
    softResets_++;
    update();
}

void I2cControllerModel::raiseStatus(UInt32 bits)
{
    reg(STAT) |= bits & REG_MASK;
    update();
}

UInt32 I2cControllerModel::read(UInt32 offset)
{
    switch (offset) {
    case STAT:
        return reg(STAT) | ((bus_->held() || stuckBusy) ? ST_BB : 0u);
    case SYSS:
        // Reset counts as done at once, unless a test holds it off with resetNeverDone.
        return resetNeverDone ? 0u : 1u;
    case DATA:
        return dataRead();
    default:
        return peek(offset);
    }
}

void I2cControllerModel::write(UInt32 offset, UInt32 value)
{
    value &= REG_MASK;
    switch (offset) {
    case STAT:
        // Writing a 1 clears that status bit; zeros leave theirs alone.
        reg(STAT) &= ~value;
        // With 3 armed, the bits are set at the START and come back after each of the next three
        // STAT writes; the fourth clears them.
        if (babbleLeft_ > 0u) {
            babbleLeft_--;
            reg(STAT) |= babbleBits_;
        }
        // Conditions that still hold are raised again: clearing RRDY with bytes left in the FIFO
        // leaves it set.
        levels();
        break;
    case SYSC:
        if ((value & SYSC_SRST) != 0u) {
            softReset();
        } else {
            reg(SYSC) = value;
        }
        break;
    case CON:
        control(value);
        break;
    case DATA:
        dataWrite(value);
        break;
    case BUF:
        if ((value & BUF_RXCLR) != 0u) {
            rxFifo_.clear();
        }
        // The clear bits act once and are not stored, so they read back 0.
        reg(BUF) = value & ~BUF_CLR;
        break;
    default:
        poke(offset, value);
        break;
    }
    update();
}

void I2cControllerModel::control(UInt32 value)
{
    // START and STOP are commands, not state: they read back 0 as soon as they are written.
    reg(CON) = value & ~(CON_STT | CON_STP);
    if ((value & CON_STT) != 0u && (value & CON_EN) != 0u) {
        const UInt8 addr = static_cast<UInt8>(reg(SA) & 0x7Fu);
        const bool isRead = (value & CON_TRX) == 0u;
        rxFifo_.clear();
        // The switch is not cleared here, so each START loses until the test turns it off.
        if (arbitrationLoss) {
            bus_->arbitrationLost(addr);
            if (bus_->held()) {
                bus_->release();
            }
            reg(STAT) |= ST_AL;
            xfer_ = Xfer::Idle;
            return;
        }
        remaining_ = reg(CNT);
        stopAtEnd_ = (value & CON_STP) != 0u;
        if (babbleArmed_ > 0u) {
            babbleLeft_ = babbleArmed_;
            babbleArmed_ = 0u;
            reg(STAT) |= babbleBits_;
        }
        if (!bus_->start(addr, isRead)) {
            reg(STAT) |= ST_NACK;
            // No stop is made: the bus stays held, and the firmware has to write STP to free it.
            xfer_ = Xfer::Done;
            return;
        }
        if (!isRead) {
            xfer_ = Xfer::Tx;
            // A zero count just probes the address and completes at once.
            if (remaining_ == 0u) {
                endTransfer();
            }
        } else {
            xfer_ = Xfer::Rx;
            // The whole read happens at the START. The last byte is not acknowledged: a count of 3
            // gives ack, ack, no ack.
            while (remaining_ > 0u) {
                remaining_--;
                rxFifo_.push_back(bus_->read(remaining_ > 0u));
            }
            if (stopAtEnd_) {
                bus_->stop();
            }
            // With bytes waiting, completion is left to dataRead(), when the last one is taken; an
            // empty read would never get there, so it ends here.
            if (rxFifo_.empty()) {
                endTransfer();
            }
        }
        levels();
        return;
    }
    if ((value & CON_STP) != 0u && bus_->held()) {
        bus_->stop();
        // A finished bus read keeps its Rx state, so that draining the FIFO still raises ARDY.
        if (xfer_ != Xfer::Rx) {
            xfer_ = Xfer::Idle;
        }
    }
}

void I2cControllerModel::dataWrite(UInt32 value)
{
    if (xfer_ != Xfer::Tx || remaining_ == 0u) {
        return; /* nothing expects a byte: dropped */
    }
    remaining_--;
    if (!bus_->write(static_cast<UInt8>(value))) {
        reg(STAT) &= ~ST_XRDY; /* nothing more is wanted */
        reg(STAT) |= ST_NACK;
        // The remaining count is abandoned, and later DATA writes are dropped because the state is
        // no longer Tx. The bus stays held.
        xfer_ = Xfer::Done;
        return;
    }
    if (remaining_ == 0u) {
        reg(STAT) &= ~ST_XRDY;
        endTransfer();
    }
    levels();
}

UInt32 I2cControllerModel::dataRead()
{
    if (rxFifo_.empty()) {
        return 0u;
    }
    const UInt32 v = rxFifo_.front();
    rxFifo_.pop_front();
    // Taking the last byte completes the transfer. RRDY stays set until STAT is written, since
    // levels() sets bits and does not clear them.
    if (rxFifo_.empty() && xfer_ == Xfer::Rx) {
        endTransfer();
    }
    update();
    return v;
}

void I2cControllerModel::endTransfer()
{
    // A read made its stop in control() already. Without a requested stop the bus stays held,
    // ready for a repeated start.
    if (xfer_ == Xfer::Tx && stopAtEnd_) {
        bus_->stop();
    }
    xfer_ = Xfer::Done;
    // lostCompletion holds back ARDY alone; the bus side of the transfer still ends.
    if (!lostCompletion) {
        reg(STAT) |= ST_ARDY;
    }
}

void I2cControllerModel::levels()
{
    if (xfer_ == Xfer::Tx && remaining_ > 0u) {
        reg(STAT) |= ST_XRDY;
    }
    if (!rxFifo_.empty()) {
        reg(STAT) |= ST_RRDY;
    }
}

void I2cControllerModel::update()
{
    // Called after status or enable changes, so that the interrupt follows both. The derived busy
    // bit is not in reg(STAT) and takes no part.
    irq_.update(reg(STAT), reg(IE));
}

/* ---------------------------------------------------------- accessors */
I2cBus &i2cBus(UInt32 inst)
{
    static bool hooked = false;
    if (gBuses[inst] == nullptr) {
        I2cBus *bus = new I2cBus(inst);
        gBuses[inst] = bus;
        addSnapshotState([bus] { return bus->saveState(); });
    }
    // One hook serves all buses, including those made after it was added; hence the null test
    // inside.
    if (!hooked) {
        hooked = true;
        addResetHook([] {
            for (I2cBus *b : gBuses) {
                if (b != nullptr) {
                    b->reset();
                }
            }
        });
    }
    return *gBuses[inst];
}

// Makes the instance's bus too if need be. inst must be below NUM_INSTANCES, as it indexes the
// tables directly.
I2cControllerModel &i2cController(UInt32 inst)
{
    if (gControllers[inst] == nullptr) {
        gControllers[inst] = new I2cControllerModel(inst, &i2cBus(inst));
        busAttach(gControllers[inst]);
        snapshotByCopy(gControllers[inst]);
    }
    return *gControllers[inst];
}

void attachI2cModels()
{
    for (UInt32 i = 0u; i < I2cControllerModel::NUM_INSTANCES; i++) {
        (void)i2cController(i);
    }
}

} // namespace sim
