/*
 * Video encoder register-block models.
 */
#include "sim/soc/venc_model.h"

#include "hal/regs/jorvhal_hdvencRegs.h"
#include "hal/regs/jorvhal_sdvencRegs.h"
#include "sim/core/snapshot.h"
#include "sim/soc/frame_clock.h"

namespace sim {

// Encoder register blocks are kept as plain storage, and each write also has the frame clocks
// updated. The clocks ask back through two hooks, encoderOn and encoderTiming, which decode the
// enable, size and interlace fields from the stored registers on every call. VencModels puts the
// three encoders on the bus and installs the hooks.
HdVencModel::HdVencModel(const char *name, UInt32 base) : RegModel(name, base, JORVHAL_HDVENC_BLOCK_SIZE) {}

void HdVencModel::write(UInt32 offset, UInt32 value)
{
    // The value must be stored before the update, or the hooks would still decode the old register
    // contents.
    RegModel::write(offset, value);
    frameClocks().update();
}

void SdVencModel::write(UInt32 offset, UInt32 value)
{
    RegModel::write(offset, value);
    frameClocks().update();
}

UInt32 HdVencModel::cfg(UInt32 n) const { return peek(JORVHAL_HDVENC_CFG_OFFSET(n)); }

bool HdVencModel::running() const { return JorvHal_HdVencCfg0Enable::get(cfg(0u)) != 0u; }

SdVencModel::SdVencModel() : RegModel("sdvenc", JORVHAL_SDVENC_BASE_ADDRESS, JORVHAL_SDVENC_BLOCK_SIZE) {}

bool SdVencModel::running() const { return JorvHal_SdVencVmodEnable::get(peek(JORVHAL_SDVENC_VMOD_OFFSET)) != 0u; }

namespace {

// A value that is neither Sd nor Hdmi selects dvo2, here and in encoderTiming.
bool encoderOn(Venc v)
{
    VencModels &m = vencModels();
    return (v == Venc::Sd) ? m.sd.running() : ((v == Venc::Hdmi) ? m.hdmi : m.dvo2).running();
}

VencTiming encoderTiming(Venc v)
{
    VencModels &m = vencModels();
    if (v == Venc::Sd) {
        const UInt32 size = m.sd.reg(JORVHAL_SDVENC_SIZE_OFFSET);
        return {JorvHal_SdVencPairLo::get(size), JorvHal_SdVencPairHi::get(size),
                JorvHal_SdVencVmodInterlaced::get(m.sd.reg(JORVHAL_SDVENC_VMOD_OFFSET)) != 0u};
    }
    const HdVencModel &hd = (v == Venc::Hdmi) ? m.hdmi : m.dvo2;
    return {JorvHal_HdVencTimA::get(hd.cfg(10u)), JorvHal_HdVencTimB::get(hd.cfg(10u)),
            JorvHal_HdVencCfg0Interlaced::get(hd.cfg(0u)) != 0u};
}

} // namespace

// The bus receives the members' addresses, so the object must not move; vencModels keeps it in a
// static.
VencModels::VencModels()
    : hdmi("hdvenc-hdmi", JORVHAL_HDVENC_HDMI_BASE_ADDRESS), dvo2("hdvenc-dvo2", JORVHAL_HDVENC_DVO2_BASE_ADDRESS)
{
    busAttach(&hdmi);
    busAttach(&dvo2);
    busAttach(&sd);
    // Both hooks call vencModels(), so they must not run until this constructor has returned.
    frameClockSources().encoderOn = encoderOn;
    frameClockSources().encoderTiming = encoderTiming;
}

VencModels &vencModels()
{
    static VencModels models;
    // The comma expression turns the registration into an initializer, so it happens once, on the
    // first call and after models is built.
    static const bool kept = (snapshotByCopy(&models), true);
    (void)kept;
    return models;
}

} // namespace sim
