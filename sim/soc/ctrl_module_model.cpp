/*
 * Control module model; see ctrl_module_model.h.
 */
#include "sim/soc/ctrl_module_model.h"

#include "sim/core/snapshot.h"

namespace sim {

namespace {
// The device id word is revision and part number ORed together, so the default revision must fit
// its field without touching the part bits.
constexpr RegDef kCtrlRegs[] = {
    regPlain(CtrlModuleModel::DEVICE_ID,
             (CtrlModuleModel::DEFAULT_REVISION << CtrlModuleModel::REV_SHIFT) | CtrlModuleModel::DEVICE_PART,
             0xFFFFFFFFu),
    regPlain(CtrlModuleModel::INT_MUX, 0u),
};
} // namespace

CtrlModuleModel::CtrlModuleModel()
    : TableModel("ctrl-module", BASE, SIZE, kCtrlRegs, sizeof kCtrlRegs / sizeof kCtrlRegs[0])
{
}

void CtrlModuleModel::reset()
{
    TableModel::reset();
}

void CtrlModuleModel::setRevision(UInt32 revision)
{
    // Replaces the revision field alone: bits of an oversized revision that fall outside REV_MASK
    // are dropped, and the part number is kept.
    poke(DEVICE_ID, ((revision << REV_SHIFT) & REV_MASK) | (peek(DEVICE_ID) & ~REV_MASK));
}

CtrlModuleModel &ctrlModule()
{
    /* Never destroyed: it stays attached until the process ends. */
    static CtrlModuleModel *model = [] {
        // Runs on the first call only, so the model is attached to the bus and registered for
        // snapshots once.
        CtrlModuleModel *m = new CtrlModuleModel();
        busAttach(m);
        snapshotByCopy(m);
        return m;
    }();
    return *model;
}

} // namespace sim
