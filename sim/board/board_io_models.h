/*
 * The board's small I2C chips: the FILTRA video filter (an 8-bit register
 * file; registers 1, 2, 3 hold its filter setting) and the 16-bit I/O
 * expander (two ports, no register number: a write sets port 0 then port 1,
 * a read returns them in the same order).
 */
#ifndef SIM_BOARD_IO_MODELS_H
#define SIM_BOARD_IO_MODELS_H

#include <array>
#include <vector>

#include "sim/soc/i2c_model.h"

namespace sim {

class FiltraModel : public I2cRegDevice {
public:
    static constexpr UInt8 DEFAULT_ADDRESS = 0x2Cu;
    explicit FiltraModel(UInt8 address = DEFAULT_ADDRESS) : I2cRegDevice("filtra", address) {}
};

class IoExpanderModel : public I2cDevice {
public:
    explicit IoExpanderModel(UInt8 address, const char *name = "io-expander") : I2cDevice(name, address) {}

    void reset() override;
    bool start(bool read) override;
    bool write(UInt8 byte) override;
    UInt8 read(bool ack) override;
    void stop() override;

    /* Port latches as last written (power-on 0xFF, 0xFF: quasi-inputs high). */
    std::array<UInt8, 2> ports() const { return ports_; }
    void setPorts(UInt8 p0, UInt8 p1) { ports_ = {p0, p1}; }
    /* Every complete two-byte write, in order. */
    const std::vector<std::array<UInt8, 2>> &portWrites() const { return writes_; }

private:
    std::array<UInt8, 2> ports_{{0xFFu, 0xFFu}};
    std::array<UInt8, 2> pending_{{0u, 0u}};
    std::vector<std::array<UInt8, 2>> writes_;
    UInt32 index_ = 0u;
};

} // namespace sim

#endif
