/*
 * Model of the four-channel video decoder (QUADEC) on an I2C bus, as the
 * driver uses it: an I2cRegDevice with
 *  - per-channel registers 0x00..0x7F (except the chip id registers 0x04..
 *    0x09): writes reach every channel selected in register 0xFE, reads come
 *    from the lowest channel selected in register 0xFF (power-on: 0x0F, 0x01);
 *  - read-only status per channel: 0x00 bits 1, 2 and 0x01 bit 7 set while a
 *    signal is locked, 0x00 bit 5 for a 50 Hz source, 0x0C bits 2..0 the
 *    detected standard (setSignal);
 *  - chip id 0x08/0x09, revision 0x04, firmware version 0x05/0x06 (setChipId);
 *  - the indirect (VBUS) window: 0xE8/0xE9/0xEA address bits 7-0/15-8/23-16,
 *    0xE0 the byte at the address (read and write), 0xE1 writes the byte and
 *    advances the address (the patch download). The processor control byte
 *    at 0xB00060: bit 1 set = patch running (setPatchRunning).
 * Everything written through the window is recorded (vbusWrites, patch).
 */
#ifndef SIM_QUADEC_MODEL_H
#define SIM_QUADEC_MODEL_H

#include <map>
#include <vector>

#include "sim/soc/i2c_model.h"

namespace sim {

class QuadecModel : public I2cRegDevice {
public:
    static constexpr UInt32 CTRL_ADDR = 0xB00060u;
    static constexpr UInt32 PATCH_ADDR = 0x400000u;
    static constexpr UInt32 NUM_CHANNELS = 4u;

    explicit QuadecModel(UInt8 address, const char *name = "quadec") : I2cRegDevice(name, address) {}

    void reset() override;

    void setChipId(UInt16 chipId, UInt8 revision, UInt16 firmwareVersion);
    void setSignal(UInt32 channel, bool locked, bool fiftyHz, UInt8 standard);
    void setPatchRunning(bool running);
    bool patchRunning() const;

    /* A per-channel register as the channel holds it. */
    UInt8 channelReg(UInt32 channel, UInt8 reg) const { return bank_[channel][reg]; }
    UInt8 vbus(UInt32 addr) const;
    /* Writes through the window: (address, value) in order (0xE0 and 0xE1). */
    struct VbusWrite {
        UInt32 addr;
        UInt8 value;
    };
    const std::vector<VbusWrite> &vbusWrites() const { return vbusWrites_; }
    /* Bytes written from PATCH_ADDR on through 0xE1, in order. */
    const std::vector<UInt8> &patch() const { return patch_; }
    /* Times the control byte went from "loading" to "running". */
    UInt32 patchStarts() const { return patchStarts_; }

protected:
    void writeReg(UInt8 reg, UInt8 value) override;
    UInt8 readReg(UInt8 reg) override;

private:
    static bool perChannel(UInt8 reg) { return reg < 0x80u && (reg < 0x04u || reg > 0x09u); }
    UInt32 windowAddr() const;
    void vbusStore(UInt32 addr, UInt8 value);

    UInt8 bank_[NUM_CHANNELS][0x80] = {};
    std::map<UInt32, UInt8> vbus_;
    std::vector<VbusWrite> vbusWrites_;
    std::vector<UInt8> patch_;
    UInt32 patchStarts_ = 0u;
    UInt16 chipId_ = 0x5158u;
    UInt8 revision_ = 0x02u;
    UInt16 firmware_ = 0x012Cu;
};

} // namespace sim

#endif
