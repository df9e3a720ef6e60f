/*
 * Model of the video digitizer on an I2C bus: an 8-bit register file with
 *  - 0x00 chip revision (setRevision; power-on 0x01);
 *  - 0x14 sync detection status, 0x37/0x38 lines per frame (0x38 bit 5
 *    progressive), 0x39/0x3A clocks per line (setSignal / setNoSignal);
 *  - 0x17 power-on 0x13 (outputs disabled), every other register 0.
 * The mode, formatter and converter registers are plain storage: tests read
 * them back (peekReg, coefficient()) and the write record (regWrites).
 */
#ifndef SIM_DIGITOR_MODEL_H
#define SIM_DIGITOR_MODEL_H

#include "sim/soc/i2c_model.h"

namespace sim {

class DigitorModel : public I2cRegDevice {
public:
    static constexpr UInt8 DEFAULT_ADDRESS = 0x5Du;

    explicit DigitorModel(UInt8 address = DEFAULT_ADDRESS, const char *name = "digitor")
        : I2cRegDevice(name, address)
    {
    }

    void reset() override;

    void setRevision(UInt8 revision) { regs_[0x00u] = revision; }
    /* syncStatus: register 0x14 (bit 1, or bits 4 and 7: a locked source). */
    void setSignal(UInt16 lines, UInt16 clocksPerLine, bool progressive, UInt8 syncStatus = 0x92u);
    void setNoSignal();
    bool outputsEnabled() const { return (regs_[0x17u] & 0x01u) == 0u; }
    /* Colour converter coefficient k (0..8) as programmed. */
    UInt16 coefficient(UInt32 k) const;
};

} // namespace sim

#endif
