/*
 * Test support: a DMA engine that acts on the simulated host's memory, as
 * hardware the firmware programs does (a model reached through the bus).
 */
#ifndef SIM_CORE_TEST_HOST_DMA_MODEL_H
#define SIM_CORE_TEST_HOST_DMA_MODEL_H

#include "sim/core/bus.h"
#include "tarnos/tarnos_std.h"

namespace simtest {

/* One register block at kHostDmaBase: +0 the host address, a write to +4
 * stores the value there; a read of +8 reads the word back. */
constexpr UInt32 kHostDmaBase = 0x48300000u;

class HostDmaModel : public sim::RegModel {
public:
    HostDmaModel() : sim::RegModel("host dma", kHostDmaBase, 0x10u) {}
    void write(UInt32 offset, UInt32 value) override
    {
        if (offset == 4u) {
            *static_cast<UInt32 *>(Jorv_addrToPtr(peek(0))) = value;
        }
        poke(offset, value);
    }
    UInt32 read(UInt32 offset) override
    {
        return offset == 8u ? *static_cast<const UInt32 *>(Jorv_addrToPtr(peek(0))) : peek(offset);
    }
};

} // namespace simtest

#endif
