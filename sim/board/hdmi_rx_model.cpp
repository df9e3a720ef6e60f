/*
 * Presents two register pages as one chip that is attached, detached and reset as a unit. The
 * setters poke the values that bus reads later return. The signal status is kept outside the
 * register file, because Page0::readReg() works it out at each read from the number of polls so
 * far.
 */
#include "sim/board/hdmi_rx_model.h"

namespace sim {

namespace {
constexpr UInt8 REG_STATUS = 0x06u;
constexpr UInt8 kSignalBits = 0x13u;
} // namespace

HdmiRxModel::HdmiRxModel(UInt8 base) : page0_(this, base), page1_(static_cast<UInt8>(base + 4u)) {}

void HdmiRxModel::attach(I2cBus &bus)
{
    bus.attach(&page0_);
    bus.attach(&page1_);
    // Clears any earlier signal or chip id, so a test must call its setters after attaching.
    reset();
}

void HdmiRxModel::detach(I2cBus &bus)
{
    bus.detach(&page0_);
    bus.detach(&page1_);
}

void HdmiRxModel::reset()
{
    page0_.reset();
    page1_.reset();
}

void HdmiRxModel::Page0::reset()
{
    I2cRegDevice::reset();
    polls = 0u;
    signalStatus = 0u;
    // The delay lives in the outer object but is cleared here, so a reset that reaches only this
    // page drops it too.
    owner_->signalAfterPolls = 0u;
    regs_[0x00u] = 0x00u;
    regs_[0x01u] = 0x01u;
    regs_[0x02u] = 0x35u;
    regs_[0x03u] = 0x91u;
    regs_[0x04u] = 0x03u;
}

UInt8 HdmiRxModel::Page0::readReg(UInt8 reg)
{
    if (reg == REG_STATUS) {
        polls++;
        // The current read is already counted: with signalAfterPolls = 3, reads one and two return
        // 0 and the third returns signalStatus. 0 and 1 both show it at once.
        return (polls >= owner_->signalAfterPolls) ? signalStatus : 0u;
    }
    return regs_[reg];
}

void HdmiRxModel::setChipId(UInt16 chipId, UInt8 revision, UInt16 firmwareVersion)
{
    page0_.pokeReg(0x00u, static_cast<UInt8>(firmwareVersion & 0xFFu));
    page0_.pokeReg(0x01u, static_cast<UInt8>(firmwareVersion >> 8));
    page0_.pokeReg(0x02u, static_cast<UInt8>(chipId & 0xFFu));
    page0_.pokeReg(0x03u, static_cast<UInt8>(chipId >> 8));
    page0_.pokeReg(0x04u, revision);
}

void HdmiRxModel::setSignal(const Timing &t)
{
    // Low byte at the lower register: an hTotal of 2200 (0x0898) stores 0x98 in 0x3A and 0x08 in
    // 0x3B.
    auto pair = [this](UInt8 reg, UInt16 v) {
        page0_.pokeReg(reg, static_cast<UInt8>(v & 0xFFu));
        page0_.pokeReg(static_cast<UInt8>(reg + 1u), static_cast<UInt8>(v >> 8));
    };
    pair(0x3Au, t.hTotal);
    pair(0x3Cu, t.vTotal);
    pair(0x4Eu, t.hActive);
    pair(0x50u, t.vActive);
    pair(0x6Eu, t.xclk);
    page0_.pokeReg(0x55u, t.interlaced ? 0x04u : 0x00u);
    page0_.signalStatus = kSignalBits;
}

void HdmiRxModel::setNoSignal()
{
    // Only the status drops; the timing registers keep the last source's values.
    page0_.signalStatus = 0u;
}

void HdmiRxModel::setAviInfoFrame(UInt8 colorSpace, UInt8 colorimetry, UInt8 pixelRepeat)
{
    page1_.pokeReg(0x40u, 0x82u);
    page1_.pokeReg(0x41u, 0x02u);
    page1_.pokeReg(0x42u, 0x0Du);
    page1_.pokeReg(0x44u, static_cast<UInt8>((colorSpace & 0x3u) << 5));
    page1_.pokeReg(0x45u, static_cast<UInt8>((colorimetry & 0x3u) << 6));
    page1_.pokeReg(0x48u, static_cast<UInt8>(pixelRepeat & 0xFu));
}

void HdmiRxModel::setAbsent(bool absent)
{
    page0_.absent = absent;
    page1_.absent = absent;
}

} // namespace sim
