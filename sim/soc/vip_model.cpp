/*
 * VIP parser blocks: write-1-to-clear status through FIQ_CLEAR.
 */
#include "sim/soc/vip_model.h"

#include "sim/core/snapshot.h"

namespace sim {

VipParserModel::VipParserModel(const char *name, UInt32 base) : RegModel(name, base, SIZE) {}

void VipParserModel::write(UInt32 offset, UInt32 value)
{
    // Stored first, so FIQ_CLEAR reads back what was last written. With both port bits set,
    // clearing PORT_A_DONE leaves PORT_B_DONE.
    RegModel::write(offset, value);
    if (FIQ_CLEAR == offset) {
        poke(FIQ_STATUS, peek(FIQ_STATUS) & ~value);
    }
}

VipParserModels::VipParserModels() : vip0("vip0_parser", 0x48105500u), vip1("vip1_parser", 0x48105A00u) {}

VipParserModels &vipParsers()
{
    // Never deleted, as the bus keeps the pointers; one snapshot entry covers both blocks.
    static VipParserModels *models = [] {
        VipParserModels *m = new VipParserModels();
        busAttach(&m->vip0);
        busAttach(&m->vip1);
        snapshotByCopy(m);
        return m;
    }();
    return *models;
}

} // namespace sim
