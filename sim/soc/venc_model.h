/*
 * Models of the video encoders' register blocks: the two HD encoders (HDMI,
 * DVO2) and the SD encoder. Plain memory; a write may start or stop the
 * encoder's frame clock (sim/frame_clock.h). Decoded views for tests.
 */
#ifndef SIM_VENC_MODEL_H
#define SIM_VENC_MODEL_H

#include "sim/core/bus.h"

namespace sim {

class HdVencModel : public RegModel {
public:
    HdVencModel(const char *name, UInt32 base);
    void write(UInt32 offset, UInt32 value) override;
    /* CFGn as stored. */
    UInt32 cfg(UInt32 n) const;
    /* The encoder enable (CFG0 bit 30). */
    bool running() const;
};

class SdVencModel : public RegModel {
public:
    SdVencModel();
    void write(UInt32 offset, UInt32 value) override;
    UInt32 reg(UInt32 offset) const { return peek(offset); }
    /* The encoder enable (VMOD bit 0). */
    bool running() const;
};

/* The subsystem's three encoders, attached to the bus on first use (they
 * stay attached; a power-on reset clears them). */
struct VencModels {
    HdVencModel hdmi;
    HdVencModel dvo2;
    SdVencModel sd;
    VencModels();
};
VencModels &vencModels();

} // namespace sim

#endif
