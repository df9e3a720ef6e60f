/*
 * Model of the HDMI receiver on an I2C bus: one chip answering at two
 * addresses, its base address (first register page) and the base address
 * plus 4 (second page). Both pages are 8-bit register files.
 *  - first page: 0x00/0x01 firmware version, 0x02/0x03 chip id, 0x04
 *    revision (setChipId; power-on 0x0100, 0x9135, 0x03); 0x06 signal status
 *    (bits 0x13 show a signal); 0x3A..0x3D total pixels/lines, 0x4E..0x51
 *    active pixels/lines, 0x6E/0x6F the crystal-clock count, 0x55 bit 2
 *    interlaced (setSignal / setNoSignal; power-on: no signal);
 *  - second page: 0x3F output and power control (0xED output on), 0x40..
 *    0x52 the received AVI InfoFrame (setAviInfoFrame).
 * signalAfterPolls = n: the signal status shows the signal only from the
 * n-th read of register 0x06 on (a source that locks late).
 */
#ifndef SIM_HDMI_RX_MODEL_H
#define SIM_HDMI_RX_MODEL_H

#include "sim/soc/i2c_model.h"

namespace sim {

class HdmiRxModel {
public:
    static constexpr UInt8 DEFAULT_ADDRESS = 0x30u;

    struct Timing {
        UInt16 hTotal;
        UInt16 vTotal;
        UInt16 hActive;
        UInt16 vActive;
        UInt16 xclk;
        bool interlaced;
    };

    explicit HdmiRxModel(UInt8 base = DEFAULT_ADDRESS);

    void attach(I2cBus &bus);
    void detach(I2cBus &bus);
    void reset();

    void setChipId(UInt16 chipId, UInt8 revision, UInt16 firmwareVersion);
    void setSignal(const Timing &t);
    void setNoSignal();
    void setAviInfoFrame(UInt8 colorSpace, UInt8 colorimetry, UInt8 pixelRepeat);
    UInt32 signalAfterPolls = 0u;
    UInt32 statusPolls() const { return page0_.polls; }

    bool outputOn() const { return page1_.peekReg(0x3Fu) == 0xEDu; }
    I2cRegDevice &page0() { return page0_; }
    I2cRegDevice &page1() { return page1_; }
    /* Either page does not answer. */
    void setAbsent(bool absent);

private:
    class Page0 : public I2cRegDevice {
    public:
        Page0(HdmiRxModel *owner, UInt8 addr) : I2cRegDevice("hdmi-rx", addr), owner_(owner) {}
        void reset() override;
        UInt32 polls = 0u;
        UInt8 signalStatus = 0u;

    protected:
        UInt8 readReg(UInt8 reg) override;

    private:
        HdmiRxModel *owner_;
    };
    class Page1 : public I2cRegDevice {
    public:
        explicit Page1(UInt8 addr) : I2cRegDevice("hdmi-rx-page1", addr) {}
    };

    Page0 page0_;
    Page1 page1_;
    friend class Page0;
};

} // namespace sim

#endif
