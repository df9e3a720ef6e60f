/*
 * The scaler write-back path (SC5 to write-back 2) behind the VPDMA, on
 * real pixels.
 *
 * A channel block runs at its sync point: the first sync-on-channel control
 * descriptor after the block's inbound descriptor (bypass 0 or 1, or the
 * secondary path's luma) and its outbound descriptor (write-back 2). The
 * model reads the inbound region (address, line stride, transfer size),
 * takes the target size, the crop size and the crop start from SC5's
 * registers as the list's overlays left them (CFG_SC4, CFG_SC5, CFG_SC25),
 * and writes the outbound region (address, line stride).
 *
 * The declared rule (tests compute their reference with it; the scaler's
 * filters are not modelled), on YUYV 4:2:2, four bytes a pixel pair:
 *   output pair p of line y takes the source pair
 *     q = (cropX + 2p * cropW / tarW) / 2 of line cropY + y * cropH / tarH
 *   (integer division), its four bytes unchanged.
 * It also records every coefficient block-set load by destination scaler.
 */
#ifndef SIM_SC_PATH_MODEL_H
#define SIM_SC_PATH_MODEL_H

#include <map>
#include <vector>

#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_std.h"

namespace sim {

class ScPathModel : public VpdmaPathModel {
public:
    struct Frame {
        UInt32 list, in, inPitch, inWidth, inHeight, out, outPitch, tarW, tarH, cropX, cropY, cropW, cropH;
    };

    void onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg) override;
    void onListStart(UInt32 list) override;
    void reset();

    const std::vector<Frame> &frames() const { return frames_; }
    /* Coefficient block-set loads per VPDMA configuration destination. */
    UInt32 coeffLoads(UInt32 dest) const { return loads_.count(dest) ? loads_.at(dest) : 0u; }

    /* The rule on host buffers (also what tests use for their reference). */
    static void scale(const UInt8 *in, UInt32 inPitch, UInt8 *out, UInt32 outPitch, UInt32 tarW, UInt32 tarH,
                      UInt32 cropX, UInt32 cropY, UInt32 cropW, UInt32 cropH);

private:
    struct Pending {
        VpdmaDesc in, out;
        bool haveIn = false, haveOut = false;
    };
    Pending pending_[8];
    std::vector<Frame> frames_;
    std::map<UInt32, UInt32> loads_;
};

/* The model, created and hooked to the VPDMA model on first use (cleared at
 * power-on reset). */
ScPathModel &scPath();

} // namespace sim

#endif
