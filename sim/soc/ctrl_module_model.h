/*
 * Model of the SoC control module's registers that the firmware reads or
 * writes: the device identification register (silicon revision in bits
 * 31:28, set by a test) and the interrupt multiplexer register.
 *
 * The whole 4 KB block is modelled as plain memory apart from those two, so
 * other control registers (for example the one written before the SD
 * encoder opens) read back what was written; a smaller window model placed
 * inside the block takes precedence on the bus.
 *
 *   DEVICE_ID  0x48140600  read-only; reset: revision DEFAULT_REVISION
 *   INT_MUX    0x48140F64  read/write; reset 0
 */
#ifndef SIM_CTRL_MODULE_MODEL_H
#define SIM_CTRL_MODULE_MODEL_H

#include "sim/core/regmodel_util.h"

namespace sim {

class CtrlModuleModel : public TableModel {
public:
    static constexpr UInt32 BASE = 0x48140000u;
    static constexpr UInt32 SIZE = 0x1000u;
    static constexpr UInt32 DEVICE_ID = 0x600u; /* offsets */
    static constexpr UInt32 INT_MUX = 0xF64u;
    static constexpr UInt32 REV_SHIFT = 28u;
    static constexpr UInt32 REV_MASK = 0xF0000000u;
    static constexpr UInt32 DEVICE_PART = 0x0B95E02Fu; /* bits 27:0 of the device id */
    static constexpr UInt32 DEFAULT_REVISION = 0x3u;

    CtrlModuleModel();
    void reset() override;

    /* The silicon revision field (0..15) until the next power-on reset. */
    void setRevision(UInt32 revision);
    UInt32 revision() const { return (peek(DEVICE_ID) & REV_MASK) >> REV_SHIFT; }
    UInt32 intMux() const { return peek(INT_MUX); }
};

/* The one model, attached to the bus on first use. */
CtrlModuleModel &ctrlModule();

} // namespace sim

#endif
