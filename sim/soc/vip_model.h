/*
 * Model of the two VIP parser blocks: plain registers, except that a bit
 * written as 1 to FIQ_CLEAR clears the same bit of FIQ_STATUS. Tests raise
 * the status bits (port A and B completion, overflow) themselves.
 */
#ifndef SIM_VIP_MODEL_H
#define SIM_VIP_MODEL_H

#include "sim/core/bus.h"

namespace sim {

class VipParserModel : public RegModel {
public:
    static constexpr UInt32 SIZE = 0xE0u;
    static constexpr UInt32 FIQ_CLEAR = 0x18u;
    static constexpr UInt32 FIQ_STATUS = 0x1Cu;
    static constexpr UInt32 PORT_A_DONE = 1u << 20;
    static constexpr UInt32 PORT_B_DONE = 1u << 21;

    VipParserModel(const char *name, UInt32 base);
    void write(UInt32 offset, UInt32 value) override;

    /* Sets status bits as the hardware would. */
    void raiseStatus(UInt32 bits) { poke(FIQ_STATUS, peek(FIQ_STATUS) | bits); }
    UInt32 status() const { return peek(FIQ_STATUS); }
};

struct VipParserModels {
    VipParserModel vip0;
    VipParserModel vip1;
    VipParserModels();
};

/* Created and attached to the bus on first use; reset at power-on reset.
 * Do not attach other models on the parser ranges in a program that uses
 * these. */
VipParserModels &vipParsers();

} // namespace sim

#endif
