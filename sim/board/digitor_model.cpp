/*
 * Fills the register file with what a driver should find: power-on values, a present or missing
 * source, and coefficients joined from two bytes.
 */
#include "sim/board/digitor_model.h"

namespace sim {

void DigitorModel::reset()
{
    I2cRegDevice::reset();
    regs_[0x00u] = 0x01u;
    regs_[0x17u] = 0x13u;
}

void DigitorModel::setSignal(UInt16 lines, UInt16 clocksPerLine, bool progressive, UInt8 syncStatus)
{
    regs_[0x14u] = syncStatus;
    regs_[0x37u] = static_cast<UInt8>(lines & 0xFFu);
    // 750 progressive lines (0x2EE) put 0xEE in 0x37 and 0x22 here.
    regs_[0x38u] = static_cast<UInt8>(((lines >> 8) & 0x0Fu) | (progressive ? 0x20u : 0x00u));
    regs_[0x39u] = static_cast<UInt8>(clocksPerLine & 0xFFu);
    regs_[0x3Au] = static_cast<UInt8>((clocksPerLine >> 8) & 0x0Fu);
}

void DigitorModel::setNoSignal()
{
    regs_[0x14u] = 0u;
    for (UInt8 r = 0x37u; r <= 0x3Au; r++) {
        regs_[r] = 0u;
    }
}

UInt16 DigitorModel::coefficient(UInt32 k) const
{
    // Low byte first; k = 8 reads 0x5A and 0x5B.
    const UInt8 reg = static_cast<UInt8>(0x4Au + 2u * k);
    return static_cast<UInt16>(regs_[reg] | (regs_[reg + 1u] << 8));
}

} // namespace sim
