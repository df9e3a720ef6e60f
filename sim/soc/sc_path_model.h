/*
 * The memory-to-memory scaler paths behind the VPDMA, on real pixels: SC5
 * to write-back 2 (inbound bypass 0 or 1, or a secondary path's luma), and
 * the VIP scalers, SC3 of VIP0 and SC4 of VIP1 (inbound secondary path 0
 * or 1, outbound a VIP channel of that port).
 *
 * A channel block runs at its sync point: the first sync-on-channel control
 * descriptor after the block's inbound descriptor and its outbound
 * descriptor. The outbound channel names the scaler. The model reads the
 * inbound region (address, line stride, transfer size), takes the target
 * size, the crop size and the crop start from that scaler's registers as
 * the list's overlays left them (CFG_SC4, CFG_SC5, CFG_SC25), and writes
 * the outbound region (address, line stride).
 *
 * The declared rule (tests compute their reference with it; the scaler's
 * filters are not modelled), on YUYV 4:2:2, four bytes a pixel pair (an
 * input of another data type is read and written by no rule):
 *   output pair p of line y takes the source pair
 *     q = (cropX + 2p * cropW / tarW) / 2 of line cropY + y * cropH / tarH
 *   (integer division), its four bytes unchanged. With the scaler's bypass
 *   bit set (CFG_SC0) it writes the inbound region as it came: the target
 *   is the inbound transfer size, uncropped, whatever the size registers
 *   hold.
 * It also records every coefficient block-set load by destination scaler.
 *
 * Time: at a pixel rate set with setPixelRate (pixels a tick; 0, the
 * power-on value, takes no time) a block takes (inbound pixels + target
 * pixels) / rate of its scaler's time, blocks of one scaler one after
 * another; the list ends, with its send interrupts, when its blocks have
 * had their time. A list posted in the tick in which the
 * scaler's previous list ended starts where that one ended (the firmware
 * takes no virtual time), so back-to-back requests keep the rate across
 * tick boundaries.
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
    /* The scalers, by the index the model reports them with. */
    enum Scaler : UInt32 { SC3 = 3, SC4 = 4, SC5 = 5 };
    /* The rate tools/bench states its figures at (a choice of the model,
     * one pixel a cycle of a 200 MHz path; not a measured figure). */
    static constexpr UInt32 kNominalPixelsPerTick = 200000u;

    struct Frame {
        UInt32 list, scaler, in, inPitch, inWidth, inHeight, out, outPitch, tarW, tarH, cropX, cropY, cropW, cropH;
        bool bypassed;
    };

    void onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg) override;
    void onListStart(UInt32 list) override;
    UInt32 takeBusyTicks(UInt32 list) override;
    void reset();

    const std::vector<Frame> &frames() const { return frames_; }
    /* Coefficient block-set loads per VPDMA configuration destination. */
    UInt32 coeffLoads(UInt32 dest) const { return loads_.count(dest) ? loads_.at(dest) : 0u; }
    /* Pixels a tick of virtual time (0: the paths take no time). */
    void setPixelRate(UInt32 pixelsPerTick) { rate_ = pixelsPerTick; }
    /* Pixels the scaler has moved (inbound plus target) since reset. */
    UInt64 pixelsMoved(UInt32 scaler) const { return moved_[scaler & 7u]; }

    /* A scaler's picture as its registers at base stand (reg answers a
     * register): bypassed (its input passes through as it came), else the
     * target size and the crop window it scales from. */
    struct Regs {
        bool bypassed;
        UInt32 tarW, tarH, cropX, cropY, cropW, cropH;
    };
    static Regs regsAt(UInt32 base, const std::function<UInt32(UInt32)> &reg);

    /* The rule on host buffers (also what tests use for their reference). */
    static void scale(const UInt8 *in, UInt32 inPitch, UInt8 *out, UInt32 outPitch, UInt32 tarW, UInt32 tarH,
                      UInt32 cropX, UInt32 cropY, UInt32 cropW, UInt32 cropH);

private:
    struct Pending {
        VpdmaDesc in, out;
        bool haveIn = false, haveOut = false;
    };
    /* What a list's blocks have moved since it started this step: from
     * start (pixel units) on its scaler. */
    struct Charge {
        bool started = false;
        UInt32 scaler = 0;
        UInt64 start = 0;
        UInt64 pixels = 0;
    };
    struct Clock {
        UInt64 end = 0;         /* in pixel units: ticks x rate */
        UInt32 endTick = 0;
        bool ran = false;
    };
    void charge(UInt32 list, UInt32 scaler, UInt64 px);

    Pending pending_[8];
    Charge charge_[8];
    Clock clock_[8];
    UInt64 moved_[8] = {};
    UInt32 rate_ = 0;
    std::vector<Frame> frames_;
    std::map<UInt32, UInt32> loads_;
};

/* The model, created and hooked to the VPDMA model on first use (cleared at
 * power-on reset). */
ScPathModel &scPath();

} // namespace sim

#endif
