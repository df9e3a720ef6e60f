/*
 * Model of the HDMI transmitter (TPI register interface) on an I2C bus: an
 * 8-bit register file with
 *  - identification 0x1B/0x1C/0x1D/0x30 (setChipId; power-on B0/02/03/00);
 *  - interrupt status 0x3D (hot-plug bits, setInterruptStatus);
 *  - detected sync polarities 0x61 (setDetectedSync);
 *  - an internal register window 0xBC (page) / 0xBD (offset) / 0xBE (value)
 *    whose value reads back what was last written there (internalReg);
 *  - system control 0x1A (bit 0 HDMI mode, bit 4 TMDS powered down;
 *    power-on 0x11) and tmdsOn().
 * Faults: `absent` (never acknowledges), nackFirstStarts = n: the first n
 * addressings are not acknowledged (a chip still waking up).
 */
#ifndef SIM_HDMI_TX_MODEL_H
#define SIM_HDMI_TX_MODEL_H

#include <map>

#include "sim/soc/i2c_model.h"

namespace sim {

class HdmiTxModel : public I2cRegDevice {
public:
    static constexpr UInt8 DEFAULT_ADDRESS = 0x39u;

    explicit HdmiTxModel(UInt8 address = DEFAULT_ADDRESS, const char *name = "hdmi-tx")
        : I2cRegDevice(name, address)
    {
    }

    void reset() override;
    bool start(bool read) override;

    void setChipId(UInt8 deviceId, UInt8 prodRev, UInt8 tpiRev, UInt8 hdcpRev);
    void setInterruptStatus(UInt8 value) { regs_[0x3Du] = value; }
    void setDetectedSync(UInt8 value) { regs_[0x61u] = value; }
    bool tmdsOn() const { return (regs_[0x1Au] & 0x10u) == 0u; }
    UInt8 internalReg(UInt8 page, UInt8 offset) const;

    UInt32 nackFirstStarts = 0u;
    UInt32 starts() const { return starts_; }

protected:
    void writeReg(UInt8 reg, UInt8 value) override;
    UInt8 readReg(UInt8 reg) override;

private:
    std::map<UInt16, UInt8> internal_;
    UInt32 starts_ = 0u;
};

} // namespace sim

#endif
