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
 * deinterlacer's and the scaler's filters are not modelled), YUYV 4:2:2
 * (a current field of another data type is read and written by no rule),
 * the current field read from its descriptor (address, line stride,
 * transfer size):
 *   deinterlacing (the block named previous fields): output line y is the
 *     current field's line y / 2, so each line pair repeats a field line;
 *   bypass: the input lines are copied as they are;
 *   the write-back output takes that frame whole;
 *   a VIP output of tarW x tarH (its descriptor's frame size) scales that
 *     frame nearest-neighbour: output pair p of line y takes the source pair
 *     q = (2p * srcW / tarW) / 2 of line y * srcH / tarH.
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
        UInt32 wbOut, wbPitch, wbH;
        UInt32 vipOut, vipPitch, vipW, vipH;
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
     * the frame of the path (srcH lines: 2 x inH deinterlaced, else inH). */
    static void frameLine(const UInt8 *in, UInt32 inPitch, bool deinterlaced, UInt32 y, UInt32 width, UInt8 *out);
    static void writeBack(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced, UInt8 *out,
                          UInt32 outPitch, UInt32 outH);
    static void vipScale(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced, UInt8 *out,
                         UInt32 outPitch, UInt32 tarW, UInt32 tarH);

private:
    struct Pending {
        VpdmaDesc in, wb, vip;
        bool haveIn = false, haveWb = false, haveVip = false;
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
