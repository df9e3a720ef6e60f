/*
 * The memory-to-memory deinterlacer paths (primary and auxiliary) behind
 * the VPDMA, on real pixels.
 *
 * A channel block runs at its sync point: the first sync-on-channel control
 * descriptor after the block's current-field luma descriptor (primary or
 * auxiliary path) and at least one output descriptor (the write-back 0 or 1
 * channel, or a VIP output channel). The model records which previous-field
 * and motion-vector buffers the block named (so that tests see which fields
 * and buffers a request used) and writes the outputs.
 *
 * The declared rule (tests compute their reference with it; the
 * deinterlacer's and the scalers' filters are not modelled), YUYV 4:2:2
 * (a current field of another data type is read and written by no rule),
 * the current field read from its descriptor (address, line stride,
 * transfer size):
 *   the path's frame: on the primary path with the deinterlacer module
 *     set to interlaced input (DEI_REG0's progressive bit clear), output
 *     line y is the current field's line y / 2, so each line pair repeats
 *     a field line (twice the field's lines); otherwise (the bit set, or
 *     the auxiliary path, which has no deinterlacer) the input lines as
 *     they are;
 *   each output takes that frame through its scaler as the scaler's
 *     registers stand: the write-back the path's scaler (register block
 *     SC0 on the primary path, SC1 on the auxiliary one), the VIP output
 *     its VIP's scaler (SC3 of VIP0, SC4 of VIP1) when the VIP's data-path select routes the picture through it
 *     (CLKC_VIP0DPS or CLKC_VIP1DPS with a scaler source). A bypassed
 *     scaler (CFG_SC0), or none in the way, writes the frame whole, as
 *     wide and as many lines as it is; a scaling one writes its target by
 *     the scaler path's rule (ScPathModel::scale on its crop window).
 * Every output is checked with the simulated DMA check for what the
 * hardware writes (whatever the input's data type): the lines of the
 * write-back, and of each VIP output plane (RGB 888 three bytes a pixel,
 * the semi-planar planes a byte a pixel, 4:2:0 chroma half the lines).
 *
 * Time: with a pixel rate set, the path takes the pixels of each block's
 * frame (srcW x srcH) at that rate; the list completes (its send interrupts
 * and list complete) when the time of what it moved has passed. What is
 * left of a tick carries to the list's next run, so that the average is
 * exact.
 */
#ifndef SIM_DEI_PATH_MODEL_H
#define SIM_DEI_PATH_MODEL_H

#include <vector>

#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_std.h"

namespace sim {

class DeiPathModel : public VpdmaPathModel {
public:
    struct Frame {
        UInt32 list, in, inPitch, inW, inH, fid;
        bool deinterlaced;
        UInt32 prev[2];           /* previous-field luma buffers N-1, N-2 (0: none) */
        UInt32 mvIn, mvOut;       /* motion-vector buffers (0: none) */
        /* What each output was written: the path's frame, or the target
         * of a scaler in its way that is not bypassed (scaled). */
        UInt32 wbOut, wbPitch, wbW, wbH;
        bool wbScaled;
        UInt32 vipOut, vipPitch, vipW, vipH;
        bool vipScaled;
    };

    void onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg) override;
    void onListStart(UInt32 list) override;
    UInt32 takeBusyTicks(UInt32 list) override;
    void reset();

    /* Pixels of a block's frame the path takes a tick (0, the power-on
     * value: no time). */
    void setPixelRate(UInt32 pixelsPerTick) { rate_ = pixelsPerTick; }

    const std::vector<Frame> &frames() const { return frames_; }

    /* The rule on host buffers (also what tests use for their reference):
     * the frame of the path (srcH lines: 2 x inH deinterlaced, else inH),
     * written whole (a bypassed scaler, or none) or scaled to tarW x tarH
     * from the crop window of that frame. */
    static void frameLine(const UInt8 *in, UInt32 inPitch, bool deinterlaced, UInt32 y, UInt32 width, UInt8 *out);
    static void writeBack(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced, UInt8 *out,
                          UInt32 outPitch, UInt32 outH);
    static void scaled(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced, UInt8 *out,
                       UInt32 outPitch, UInt32 tarW, UInt32 tarH, UInt32 cropX, UInt32 cropY, UInt32 cropW,
                       UInt32 cropH);

private:
    struct Pending {
        VpdmaDesc in, wb, vip[2];
        bool haveIn = false, haveWb = false;
        UInt32 numVip = 0;
        UInt32 prev[2] = {0, 0};
        UInt32 mvIn = 0, mvOut = 0;
    };
    Pending pending_[8];
    std::vector<Frame> frames_;
    UInt32 rate_ = 0;
    UInt64 pixels_[8] = {};     /* moved in the list's current run */
    UInt64 carry_[8] = {};      /* pixels short of a whole tick so far */
};

/* The model, created and hooked to the VPDMA model on first use (cleared at
 * power-on reset). */
DeiPathModel &deiPath();

} // namespace sim

#endif
