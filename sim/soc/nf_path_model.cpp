/*
 * Noise filter path model.
 */
#include "sim/soc/nf_path_model.h"

#include "hal/regs/jorvhal_deiRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"

namespace sim {

namespace {

// Computes the noise filter's output frame in memory from the descriptors of a VPDMA list. Output
// and previous-frame descriptors are only remembered in the list's pending slot; the input
// descriptor triggers the work, so it has to come after them. The frame size and reference mode
// are then read from the registers, the frame is recorded, the memory ranges are checked, and
// luma() and chroma() write the planes. A list start or a processed input descriptor empties the
// slot.
inline UInt8 *mem8(UInt32 addr) { return static_cast<UInt8 *>(Jorv_addrToPtr(addr)); }

} // namespace

void NfPathModel::luma(const UInt8 *in, UInt32 inPitch, const UInt8 *ref, UInt32 refPitch, UInt8 *out,
                       UInt32 outPitch, UInt32 width, UInt32 height)
{
    for (UInt32 y = 0; y < height; y++) {
        for (UInt32 x = 0; x < width; x++) {
            // Luma is every second input byte, starting at byte 0. With a reference the two are
            // averaged, halves rounding up: 100 and 103 give 204 >> 1 = 102.
            const UInt32 cur = in[y * inPitch + 2u * x];
            out[y * outPitch + x] =
                static_cast<UInt8>((ref != nullptr) ? ((cur + ref[y * refPitch + x] + 1u) >> 1) : cur);
        }
    }
}

void NfPathModel::chroma(const UInt8 *in, UInt32 inPitch, UInt8 *out, UInt32 outPitch, UInt32 width, UInt32 height)
{
    // Two input lines make one output line, and an odd last line or column is dropped: height 5
    // yields 2 lines.
    for (UInt32 j = 0; j < height / 2u; j++) {
        const UInt8 *a = in + (2u * j) * inPitch;
        const UInt8 *b = in + (2u * j + 1u) * inPitch;
        for (UInt32 k = 0; k < width / 2u; k++) {
            // Four input bytes cover two pixels, with chroma at bytes 1 and 3. Averaging is
            // vertical only: 10 above 13 gives 24 >> 1 = 12.
            out[j * outPitch + 2u * k] = static_cast<UInt8>((a[4u * k + 1u] + b[4u * k + 1u] + 1u) >> 1);
            out[j * outPitch + 2u * k + 1u] = static_cast<UInt8>((a[4u * k + 3u] + b[4u * k + 3u] + 1u) >> 1);
        }
    }
}

void NfPathModel::onListStart(UInt32 list) { pending_[list & 7u] = Pending(); }

void NfPathModel::reset()
{
    for (Pending &p : pending_) {
        p = Pending();
    }
    frames_.clear();
}

void NfPathModel::onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg)
{
    Pending &p = pending_[list & 7u];
    if (d.kind == VpdmaDesc::Control) {
        return;
    }
    switch (d.channel) {
    case JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA:
        p.outY = d;
        p.haveOutY = true;
        return;
    case JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA:
        p.outC = d;
        p.haveOutC = true;
        return;
    case JORVHAL_VPDMA_CHANNEL_NF_PREV_LUMA:
        p.prevY = d;
        p.havePrevY = true;
        return;
    case JORVHAL_VPDMA_CHANNEL_NF_PREV_CHROMA:
        p.prevC = d;
        p.havePrevC = true;
        return;
    case JORVHAL_VPDMA_CHANNEL_NF_RD:
        break;
    default:
        return;
    }
    const UInt32 reg0 = reg(JORVHAL_NF_BASE_ADDRESS + JORVHAL_NF_REG_OFFSET(0));
    const UInt32 reg1 = reg(JORVHAL_NF_BASE_ADDRESS + JORVHAL_NF_REG_OFFSET(1));
    Frame f = {};
    f.list = list;
    f.width = JorvHal_NfReg1Width::get(reg1);
    f.height = JorvHal_NfReg1Height::get(reg1);
    f.in = d.address;
    // Address 0 stands for an output that was not described; its plane is skipped below while the
    // other is still computed.
    f.outY = p.haveOutY ? p.outY.address : 0u;
    f.outC = p.haveOutC ? p.outC.address : 0u;
    // Both previous planes must be described, or luma is copied unfiltered. The chroma reference
    // is only recorded, since chroma() takes none.
    const bool withRef = p.havePrevY && p.havePrevC && (JorvHal_NfReg0RefFrameConfig::get(reg0) != 2u);
    f.prevY = withRef ? p.prevY.address : 0u;
    f.prevC = withRef ? p.prevC.address : 0u;
    // Recorded even if a zero address means that nothing is computed.
    frames_.push_back(f);
    /* What the rule reads and writes: two bytes a pixel of input, one of
     * reference and output luma, half the lines of output chroma. */
    if (f.in != 0u && (f.outY != 0u || f.outC != 0u)) {
        tarnos_host::dmaCheck("noise filter path input", false, f.in, d.lineStride, 2u * f.width, f.height);
    }
    if (f.in != 0u && f.outY != 0u) {
        if (withRef) {
            tarnos_host::dmaCheck("noise filter path reference", false, f.prevY, p.prevY.lineStride, f.width, f.height);
        }
        tarnos_host::dmaCheck("noise filter path luma output", true, f.outY, p.outY.lineStride, f.width, f.height);
    }
    if (f.in != 0u && f.outC != 0u) {
        // The width is rounded down to even as in chroma(): 721 pixels write 720 bytes a line.
        tarnos_host::dmaCheck("noise filter path chroma output", true, f.outC, p.outC.lineStride, 2u * (f.width / 2u),
                              f.height / 2u);
    }
    if (f.in != 0u && f.outY != 0u) {
        luma(mem8(f.in), d.lineStride, withRef ? mem8(f.prevY) : nullptr, withRef ? p.prevY.lineStride : 0u,
             mem8(f.outY), p.outY.lineStride, f.width, f.height);
    }
    if (f.in != 0u && f.outC != 0u) {
        chroma(mem8(f.in), d.lineStride, mem8(f.outC), p.outC.lineStride, f.width, f.height);
    }
    // This must stay last, as p refers to the slot used above. The next frame on this list has to
    // bring its own descriptors.
    p = Pending();
}

NfPathModel &nfPath()
{
    static NfPathModel *model = [] {
        NfPathModel *m = new NfPathModel();
        vpdma().addPathModel(m);
        addResetHook([m] { m->reset(); });
        snapshotByCopy(m);
        return m;
    }();
    return *model;
}

} // namespace sim
