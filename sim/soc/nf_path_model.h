/*
 * The noise filter's path behind the VPDMA, on real pixels.
 *
 * A frame runs when a list has run its input descriptor (channel 178,
 * NF read): the model takes the output luma and chroma descriptors (179,
 * 180) and, when the list ran them since the last frame, the previous-
 * output descriptors (181, 182) before it; the frame size is the noise
 * filter's size register (NF_REG1) as the list left it, so a slice runs
 * the lines of its slice.
 *
 * The declared rule (tests compute their reference with it; the filters
 * themselves are not modelled):
 *   input   YUYV 4:2:2, two bytes a pixel: Y0 U Y1 V
 *   luma    with a reference (the previous-output descriptors ran, the
 *           reference not disabled in NF_REG0): (Y + Yref + 1) / 2;
 *           without one (both filters bypassed, or temporal off): Y
 *   chroma  4:2:0, U and V interleaved: for output line j,
 *           (C[2j] + C[2j + 1] + 1) / 2 of each of U and V
 */
#ifndef SIM_NF_PATH_MODEL_H
#define SIM_NF_PATH_MODEL_H

#include <vector>

#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_std.h"

namespace sim {

class NfPathModel : public VpdmaPathModel {
public:
    struct Frame {
        UInt32 list, width, height;
        UInt32 in, outY, outC, prevY, prevC;   /* prevY 0: no reference */
    };

    void onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg) override;
    void onListStart(UInt32 list) override;
    void reset();

    const std::vector<Frame> &frames() const { return frames_; }

    /* The rule on host buffers (also what tests use for their reference). */
    static void luma(const UInt8 *in, UInt32 inPitch, const UInt8 *ref, UInt32 refPitch, UInt8 *out,
                     UInt32 outPitch, UInt32 width, UInt32 height);
    static void chroma(const UInt8 *in, UInt32 inPitch, UInt8 *out, UInt32 outPitch, UInt32 width, UInt32 height);

private:
    struct Pending {
        VpdmaDesc outY, outC, prevY, prevC;
        bool haveOutY = false, haveOutC = false, havePrevY = false, havePrevC = false;
    };
    Pending pending_[8];
    std::vector<Frame> frames_;
};

/* The model, created and hooked to the VPDMA model on first use (cleared at
 * power-on reset). */
NfPathModel &nfPath();

} // namespace sim

#endif
