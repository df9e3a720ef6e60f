/*
 * Helpers of the processing-block module tests: views of the register-block
 * models, and loading a register overlay through a VPDMA list so that the model's
 * interpreter writes it into the registers.
 */
#ifndef JORVHAL_PROC_TEST_UTIL_H
#define JORVHAL_PROC_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "common/src/jorv_utils.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/bus.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/proc_models.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_hostaccess.h"
#include "trlx.h"

namespace proctest {

/* Overlay memory as a core would allocate it (16-byte aligned). */
struct alignas(16) Ovly {
    UInt32 w[256];
};

/* A view of one of the simulation's register-block models. */
class Block {
public:
    explicit Block(sim::RegModel &model) : model_(model) {}
    UInt32 base() const { return model_.base(); }
    UInt32 reg(UInt32 off) const { return model_.peek(off); }
    void poke(UInt32 off, UInt32 v) { model_.poke(off, v); }
    std::vector<UInt32> snapshot() const
    {
        std::vector<UInt32> v;
        for (UInt32 off = 0u; off < model_.size(); off += 4u) {
            v.push_back(model_.peek(off));
        }
        return v;
    }
    void restore(const std::vector<UInt32> &v)
    {
        for (UInt32 i = 0u; i < v.size(); i++) {
            model_.poke(4u * i, v[i]);
        }
    }
    std::vector<sim::BusWrite> writes() const { return sim::busWritesIn(model_.base(), model_.base() + model_.size()); }

private:
    sim::RegModel &model_;
};

/* The VPDMA engine running and the utilities' descriptor memory ready. */
inline void startVpdma()
{
    sim::vpdma();
    sim::jorvTop();
    sim::intc();
    sim::vpdma().setFirmwareRunning(true);
    EXPECT_EQ(0, JorvUtils_init(NULL));
}

/* One configuration descriptor (MMR, address-data set, indirect) that loads
 * the overlay, posted on list 7 and run by the model. The engine reads
 * overlays only from DMA memory: it loads a copy from the test's own,
 * declared as a driver declares its pool. */
inline void applyOverlay(const void *ovly, UInt32 bytes)
{
    static struct alignas(16) {
        UInt32 w[8];
    } list;
    alignas(16) static UInt8 dma[sizeof(Ovly)];
    ASSERT_LE(bytes, sizeof dma);
    Jorv_hostAccessDmaArea(dma, static_cast<UInt32>(sizeof dma));
    memcpy(dma, ovly, bytes);
    JorvHal_vpdmaCreateConfigDesc(list.w, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, bytes, dma, NULL, 0);
    Int32 r = -99;
    EXPECT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaPostList(7u, JORVHAL_VPDMA_LT_NORMAL, list.w, 16u, 1u); }));
    EXPECT_EQ(r, 0);
}

inline bool printed(const std::string &text) { return sim::systemPrintText().find(text) != std::string::npos; }

/* How often text stands in the system print so far. */
inline size_t printCount(const std::string &text)
{
    const std::string &all = sim::systemPrintText();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
        n++;
    }
    return n;
}

} // namespace proctest

#endif
