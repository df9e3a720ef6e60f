/*
 * Extends the plain register file with start conditions that can be refused and with a second
 * register space behind a window. Each access to the value register uses the page and offset held
 * at that moment, so a driver must set those two first.
 */
#include "sim/board/hdmi_tx_model.h"

namespace sim {

namespace {
constexpr UInt8 REG_SYS_CTRL = 0x1Au;
constexpr UInt8 REG_PAGE = 0xBCu;
constexpr UInt8 REG_OFFSET = 0xBDu;
constexpr UInt8 REG_VALUE = 0xBEu;
} // namespace

void HdmiTxModel::reset()
{
    I2cRegDevice::reset();
    internal_.clear();
    nackFirstStarts = 0u;
    starts_ = 0u;
    setChipId(0xB0u, 0x02u, 0x03u, 0x00u);
    regs_[REG_SYS_CTRL] = 0x11u; /* output off, muted */
}

bool HdmiTxModel::start(bool read)
{
    // Refused starts count too: with nackFirstStarts = 2, the third start is the first to reach
    // the base class, and starts() is then 3.
    starts_++;
    if (nackFirstStarts > 0u) {
        nackFirstStarts--;
        return false;
    }
    return I2cRegDevice::start(read);
}

void HdmiTxModel::setChipId(UInt8 deviceId, UInt8 prodRev, UInt8 tpiRev, UInt8 hdcpRev)
{
    regs_[0x1Bu] = deviceId;
    regs_[0x1Cu] = prodRev;
    regs_[0x1Du] = tpiRev;
    regs_[0x30u] = hdcpRev;
}

UInt8 HdmiTxModel::internalReg(UInt8 page, UInt8 offset) const
{
    // Page 0x01, offset 0x02 gives key 0x0102; an entry never written reads as 0.
    auto it = internal_.find(static_cast<UInt16>((page << 8) | offset));
    return (it == internal_.end()) ? 0u : it->second;
}

void HdmiTxModel::writeReg(UInt8 reg, UInt8 value)
{
    regs_[reg] = value;
    if (reg == REG_VALUE) {
        internal_[static_cast<UInt16>((regs_[REG_PAGE] << 8) | regs_[REG_OFFSET])] = value;
    }
}

UInt8 HdmiTxModel::readReg(UInt8 reg)
{
    if (reg == REG_VALUE) {
        return internalReg(regs_[REG_PAGE], regs_[REG_OFFSET]);
    }
    return regs_[reg];
}

} // namespace sim
