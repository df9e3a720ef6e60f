/*
 * The booted firmware every system test starts from: the hardware models it
 * names attached, the firmware booted on them (start-up task parked, its
 * work done) and a host client to play the host processor.
 *
 * FirmwareModels says what the test puts around the firmware; the models
 * of the platform set-up are always there. A fixture derives from
 * BootedFirmware with its models; attachOwnModels() adds models of its own
 * (devices on an I2C bus) before the boot, and reboot() boots again on the
 * same models from a power-on reset.
 */
#ifndef TESTS_SYSTEM_SUPPORT_BOOTED_FIRMWARE_H
#define TESTS_SYSTEM_SUPPORT_BOOTED_FIRMWARE_H

#include <memory>
#include <optional>

#include "firmware/jorv_memoryMap.h"
#include "sim/board/board_profiles.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"

namespace simtest {

struct FirmwareModels {
    /* The VPDMA, the top-level block, the interrupt controller and the
     * encoders with their frame clocks: the subsystem initialisation runs. */
    bool video = false;
    /* The processing blocks' registers (scalers, deinterlacer, noise
     * filter, colour converters, compositors, blenders). */
    bool procBlocks = false;
    /* The VIP parsers and the VIP input model (capture sources). */
    bool vipInput = false;
    /* Memory-to-memory paths behind the VPDMA (with any of them, its lists
     * 4 and up run as memory-to-memory lists), and the pixels a tick the
     * scaler and deinterlacer paths move (0: they take no time). */
    bool scPath = false;
    bool nfPath = false;
    bool deiPath = false;
    UInt32 scPixelRate = 0u;
    UInt32 deiPixelRate = 0u;
    /* Device initialisation with I2C on, with or without the probe report
     * of the board's bus. */
    bool devices = false;
    bool probeI2c = false;
    /* A board profile on the I2C bus (the I2C controllers come with it). */
    std::optional<sim::Board> board;
    /* The memory map the image selects before the boot (else its own). */
    std::optional<Jorv_MemMapId> memMap;
    /* The host-memory guard on, whatever the environment says. */
    bool hostMemGuard = false;

    /* The video models with the processing blocks: display and graphics. */
    static FirmwareModels display();
    /* The video models with the VIP input: capture. */
    static FirmwareModels capture();
    /* Every model of the subsystem: display, capture and the three paths. */
    static FirmwareModels everything();

    FirmwareModels &withScPath(UInt32 pixelRate = 0u);
    FirmwareModels &withNfPath();
    FirmwareModels &withDeiPath(UInt32 pixelRate = 0u);
    FirmwareModels &withDevices(bool probe);
    FirmwareModels &onBoard(sim::Board b);
    FirmwareModels &withMemMap(Jorv_MemMapId id);
    FirmwareModels &withHostMemGuard();
};

/* Attaches the models (the process is power-on reset already). */
void attachModels(const FirmwareModels &models);

class BootedFirmware : public SimTest {
protected:
    explicit BootedFirmware(const FirmwareModels &models) : models_(models) {}

    /* Attaches, boots, and fails the test when the firmware does not start. */
    void SetUp() override { boot(); }
    /* A power-on reset and the same boot again; the host client stays. */
    void reboot();
    /* Models of the test's own, attached after the fixture's, before the boot. */
    virtual void attachOwnModels() {}

    std::unique_ptr<sim::HostClient> host_;

private:
    void boot();

    const FirmwareModels models_;
};

} // namespace simtest

#endif
