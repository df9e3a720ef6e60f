/*
 * Models of the video encoders' register blocks: the two HD encoders (HDMI,
 * DVO2) and the SD encoder. Plain memory; the encoders need no behaviour
 * beyond storing what the firmware writes. Decoded views for tests.
 */
#ifndef SIM_VENC_MODEL_H
#define SIM_VENC_MODEL_H

#include "sim/core/bus.h"

namespace sim {

class HdVencModel : public RegModel {
public:
    HdVencModel(const char *name, UInt32 base);
    /* CFGn as stored. */
    UInt32 cfg(UInt32 n) const;
    /* The encoder enable (CFG0 bit 30). */
    bool running() const;
};

class SdVencModel : public RegModel {
public:
    SdVencModel();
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
