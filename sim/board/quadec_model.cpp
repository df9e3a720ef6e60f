/*
 * Four-channel video decoder model; see quadec_model.h.
 */
#include "sim/board/quadec_model.h"

#include <string.h>

namespace sim {

namespace {
constexpr UInt8 REG_STATUS0 = 0x00u;
constexpr UInt8 REG_STATUS1 = 0x01u;
constexpr UInt8 REG_REVISION = 0x04u;
constexpr UInt8 REG_FW_HI = 0x05u;
constexpr UInt8 REG_FW_LO = 0x06u;
constexpr UInt8 REG_CHIPID_HI = 0x08u;
constexpr UInt8 REG_CHIPID_LO = 0x09u;
constexpr UInt8 REG_STD = 0x0Cu;
constexpr UInt8 REG_VBUS_DATA = 0xE0u;
constexpr UInt8 REG_VBUS_DATA_INC = 0xE1u;
constexpr UInt8 REG_VBUS_ADDR0 = 0xE8u;
constexpr UInt8 REG_VBUS_ADDR1 = 0xE9u;
constexpr UInt8 REG_VBUS_ADDR2 = 0xEAu;
constexpr UInt8 REG_WR_SEL = 0xFEu;
constexpr UInt8 REG_RD_SEL = 0xFFu;
constexpr UInt8 CTRL_LOADING = 0x01u;
constexpr UInt8 CTRL_RUNNING = 0x02u;
} // namespace

void QuadecModel::reset()
{
    I2cRegDevice::reset();
    // The channel banks, window bytes and logs are separate from regs_, so each is cleared here as
    // well.
    memset(bank_, 0, sizeof bank_);
    vbus_.clear();
    vbusWrites_.clear();
    patch_.clear();
    patchStarts_ = 0u;
    regs_[REG_WR_SEL] = 0x0Fu;
    regs_[REG_RD_SEL] = 0x01u;
    // Comes after the base reset so that the identification stays in regs_; an id set by a test
    // before the reset is replaced.
    setChipId(0x5158u, 0x02u, 0x012Cu);
}

void QuadecModel::setChipId(UInt16 chipId, UInt8 revision, UInt16 firmwareVersion)
{
    chipId_ = chipId;
    revision_ = revision;
    firmware_ = firmwareVersion;
    // Stored straight into regs_, since writeReg() drops writes to these registers.
    regs_[REG_CHIPID_HI] = static_cast<UInt8>(chipId >> 8);
    regs_[REG_CHIPID_LO] = static_cast<UInt8>(chipId);
    regs_[REG_REVISION] = revision;
    regs_[REG_FW_HI] = static_cast<UInt8>(firmwareVersion >> 8);
    regs_[REG_FW_LO] = static_cast<UInt8>(firmwareVersion);
}

void QuadecModel::setSignal(UInt32 channel, bool locked, bool fiftyHz, UInt8 standard)
{
    // The channel indexes the bank directly and must be below NUM_CHANNELS. A locked 50 Hz source
    // gives 0x26 in status 0 and 0x80 in status 1.
    UInt8 *b = bank_[channel];
    b[REG_STATUS0] = static_cast<UInt8>((locked ? 0x06u : 0u) | (fiftyHz ? 0x20u : 0u));
    b[REG_STATUS1] = locked ? 0x80u : 0u;
    b[REG_STD] = standard & 0x07u;
}

void QuadecModel::setPatchRunning(bool running)
{
    UInt8 v = vbus(CTRL_ADDR);
    // Bypasses vbusStore(), so neither the write record nor patchStarts_ changes; the other
    // control bits are kept.
    vbus_[CTRL_ADDR] = running ? static_cast<UInt8>(v | CTRL_RUNNING) : static_cast<UInt8>(v & ~CTRL_RUNNING);
}

bool QuadecModel::patchRunning() const
{
    return (vbus(CTRL_ADDR) & CTRL_RUNNING) != 0u;
}

UInt8 QuadecModel::vbus(UInt32 addr) const
{
    auto it = vbus_.find(addr);
    return it == vbus_.end() ? UInt8{0} : it->second;
}

UInt32 QuadecModel::windowAddr() const
{
    // Bytes 0x60, 0x00, 0xB0 in 0xE8, 0xE9, 0xEA form 0xB00060, the control byte.
    return static_cast<UInt32>(regs_[REG_VBUS_ADDR0]) | (static_cast<UInt32>(regs_[REG_VBUS_ADDR1]) << 8) |
           (static_cast<UInt32>(regs_[REG_VBUS_ADDR2]) << 16);
}

void QuadecModel::vbusStore(UInt32 addr, UInt8 value)
{
    if (addr == CTRL_ADDR) {
        const UInt8 old = vbus(CTRL_ADDR);
        // Compared before the new byte is stored. 0x01 followed by 0x02 counts as a start; 0x00 to
        // 0x02, or 0x01 to 0x03, does not.
        if ((old & CTRL_LOADING) != 0u && (value & CTRL_LOADING) == 0u && (value & CTRL_RUNNING) != 0u) {
            patchStarts_++;
        }
    }
    vbus_[addr] = value;
    vbusWrites_.push_back(VbusWrite{addr, value});
}

void QuadecModel::writeReg(UInt8 reg, UInt8 value)
{
    if (perChannel(reg)) {
        if (reg == REG_STATUS0 || reg == REG_STATUS1 || reg == REG_STD) {
            return; /* read-only status */
        }
        for (UInt32 ch = 0u; ch < NUM_CHANNELS; ch++) {
            // A selection of 0x05 stores into channels 0 and 2; a selection of 0 stores nowhere.
            if ((regs_[REG_WR_SEL] & (1u << ch)) != 0u) {
                bank_[ch][reg] = value;
            }
        }
        return;
    }
    // Covers 0x04 to 0x09, exactly the gap that perChannel() leaves below 0x80.
    if (reg >= REG_CHIPID_HI - 4u && reg <= REG_CHIPID_LO) {
        return; /* identification is read-only */
    }
    if (reg == REG_VBUS_DATA) {
        vbusStore(windowAddr(), value);
        return;
    }
    if (reg == REG_VBUS_DATA_INC) {
        UInt32 addr = windowAddr();
        vbusStore(addr, value);
        // Tests the address the byte went to, before it advances. Bytes written through 0xE0 reach
        // the write record but not patch_.
        if (addr >= PATCH_ADDR && addr < CTRL_ADDR) {
            patch_.push_back(value);
        }
        // Wraps at 24 bits, 0xFFFFFF to 0, and goes back into the three address registers so that
        // the next write continues from there.
        addr = (addr + 1u) & 0xFFFFFFu;
        regs_[REG_VBUS_ADDR0] = static_cast<UInt8>(addr);
        regs_[REG_VBUS_ADDR1] = static_cast<UInt8>(addr >> 8);
        regs_[REG_VBUS_ADDR2] = static_cast<UInt8>(addr >> 16);
        return;
    }
    regs_[reg] = value;
}

UInt8 QuadecModel::readReg(UInt8 reg)
{
    if (perChannel(reg)) {
        for (UInt32 ch = 0u; ch < NUM_CHANNELS; ch++) {
            // The scan starts at channel 0, so a selection of 0x06 reads channel 1; with no
            // channel selected the result is 0.
            if ((regs_[REG_RD_SEL] & (1u << ch)) != 0u) {
                return bank_[ch][reg];
            }
        }
        return 0u;
    }
    // Reading leaves the address where it is, so repeated reads return the same byte.
    if (reg == REG_VBUS_DATA) {
        return vbus(windowAddr());
    }
    return regs_[reg];
}

} // namespace sim
