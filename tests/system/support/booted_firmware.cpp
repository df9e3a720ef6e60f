/*
 * Turns a description of the wanted hardware models into a running firmware for a system test. The
 * presets and chained setters only record choices in a FirmwareModels; nothing is attached until
 * boot() hands them to attachModels(). Then come the fixture's own models, the device and
 * memory-map settings, the host client and the firmware itself. That order matters, because the
 * firmware reads its settings and meets its hardware while it boots. A reboot repeats the same
 * path after a power-on reset.
 */
#include "tests/system/support/booted_firmware.h"

#include "firmware/jorv_startup.h"
#include "sim/core/sim.h"
#include "sim/soc/dei_path_model.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace simtest {

FirmwareModels FirmwareModels::display()
{
    FirmwareModels m;
    m.video = true;
    m.procBlocks = true;
    return m;
}

FirmwareModels FirmwareModels::capture()
{
    FirmwareModels m;
    m.video = true;
    m.vipInput = true;
    return m;
}

// Starts from display(), which already brings the video models and processing blocks, and adds the
// rest; the path pixel rates stay 0.
FirmwareModels FirmwareModels::everything()
{
    FirmwareModels m = display();
    m.vipInput = true;
    m.scPath = true;
    m.nfPath = true;
    m.deiPath = true;
    return m;
}

FirmwareModels &FirmwareModels::withScPath(UInt32 pixelRate)
{
    scPath = true;
    scPixelRate = pixelRate;
    return *this;
}

FirmwareModels &FirmwareModels::withNfPath()
{
    nfPath = true;
    return *this;
}

FirmwareModels &FirmwareModels::withDeiPath(UInt32 pixelRate)
{
    deiPath = true;
    deiPixelRate = pixelRate;
    return *this;
}

FirmwareModels &FirmwareModels::withDevices(bool probe)
{
    devices = true;
    probeI2c = probe;
    return *this;
}

FirmwareModels &FirmwareModels::onBoard(sim::Board b)
{
    board = b;
    return *this;
}

FirmwareModels &FirmwareModels::withMemMap(Jorv_MemMapId id)
{
    memMap = id;
    return *this;
}

FirmwareModels &FirmwareModels::withHostMemGuard()
{
    hostMemGuard = true;
    return *this;
}

void attachModels(const FirmwareModels &m)
{
    if (m.hostMemGuard) {
        sim::setHostMemGuard(true);
    }
    sim::attachPlatformModels();
    if (m.video) {
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
    }
    if (m.procBlocks) {
        (void)sim::procModels();
    }
    if (m.vipInput) {
        (void)sim::vipParsers();
        (void)sim::vipInput();
    }
    if (m.scPath) {
        sim::scPath().setPixelRate(m.scPixelRate);
    }
    if (m.nfPath) {
        (void)sim::nfPath();
    }
    if (m.deiPath) {
        sim::deiPath().setPixelRate(m.deiPixelRate);
    }
    // Any one path needs this, and the loop runs once however many are chosen. Lists 0 to 3 keep
    // their mode.
    if (m.scPath || m.nfPath || m.deiPath) {
        for (UInt32 n = 4u; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
    }
    if (m.board.has_value()) {
        sim::selectBoard(*m.board);
    }
}

// A failed ASSERT leaves this function early, so SetUp() overrides that continue after it should
// check HasFatalFailure().
void BootedFirmware::boot()
{
    attachModels(models_);
    attachOwnModels();
    if (models_.devices) {
        gJorvStartupDevInitPrms.isI2cInitReq = 1u;
        gJorvStartupDevInitPrms.isI2cProbingReq = models_.probeI2c ? 1u : 0u;
    }
    if (models_.memMap.has_value()) {
        ASSERT_EQ(0, Jorv_memMapSelect(*models_.memMap));
    }
    // On a reboot the client already exists and is kept, so pointers to it stay valid.
    if (!host_) {
        host_ = std::make_unique<sim::HostClient>();
    }
    sim::boot(Jorv_firmwareMain);
    ASSERT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage) << sim::systemPrintText();
}

// The reset must come first, since attachModels() expects a process in its power-on state.
void BootedFirmware::reboot()
{
    sim::powerOnReset();
    boot();
}

} // namespace simtest
