/*
 * Frame clocks of the video encoders (HDMI, DVO2, SD).
 *
 * A clock runs while its encoder block's enable and its CLKC_VENC_ENA bit
 * are both set. Its period is the programmed mode's frame time (progressive)
 * or field time (interlaced): total pixels x total lines over the pixel
 * clock. The pixel clock follows the encoder's totals (the standard timings
 * of the encoders' mode tables; setPixelClockKHz overrides it, e.g. for
 * 1080P30 or a custom timing). Boundary k of a run falls at the first tick
 * at or after k periods from the start (1080P60 from tick 0: 17, 34, 50, ...),
 * so runs repeat exactly; at each boundary the field id toggles and the
 * VPDMA model sees the change of that frame-start source. Encoders started
 * by one CLKC_VENC_ENA write start at the same tick: they share phase.
 *
 * Test controls: pause a clock, step it period by period by hand, drop a
 * boundary (no toggle) or delay one by some ticks.
 *
 * The clocks call no model: what they read of the encoders and the top-level
 * block, and where a boundary goes, are the FrameClockSources that those
 * models install when they are made (an encoder that is not there is off,
 * an enable register that is not there reads 0, a boundary nobody takes is
 * dropped). The models call update() on every write to an enable.
 */
#ifndef SIM_FRAME_CLOCK_H
#define SIM_FRAME_CLOCK_H

#include <vector>

#include "tarnos/tarnos_std.h"

namespace sim {

enum class Venc : UInt32 { Hdmi = 0, Dvo2 = 1, Sd = 2 };

/* An encoder's programmed totals (0 x 0: not programmed). */
struct VencTiming {
    UInt32 pixels;
    UInt32 lines;
    bool interlaced;
};

struct FrameClockSources {
    bool (*encoderOn)(Venc v) = nullptr;          /* the encoder block's enable */
    VencTiming (*encoderTiming)(Venc v) = nullptr;
    UInt32 (*vencEna)() = nullptr;                /* CLKC_VENC_ENA */
    void (*frameStart)(UInt32 fsEvent, UInt32 fid) = nullptr;  /* the VPDMA's frame-start sources */
};
FrameClockSources &frameClockSources();

class FrameClock {
public:
    /* VPDMA frame-start event of this encoder's field id (HDMI 0, DVO2 1, SD 3). */
    UInt32 fsEvent() const { return fsEvent_; }
    bool running() const { return running_; }
    UInt32 fieldId() const { return fid_; }
    /* Boundaries at which the field id toggled since power-on. */
    const std::vector<UInt32> &toggleTicks() const { return toggles_; }
    /* Period of the current run, in microseconds (rounded down). */
    UInt32 periodUs() const;
    bool interlaced() const { return interlaced_; }
    /* Tick the current run started at. */
    UInt32 startTick() const { return startTick_; }

    /* Test controls. */
    void setPixelClockKHz(UInt32 kHz) { pixClkOverrideKHz_ = kHz; }
    /* Manual: no boundary comes by itself; step() makes the next one now. */
    void setManual(bool on);
    void step();
    /* The next boundary passes without a toggle. */
    void dropNext() { dropNext_ = true; }
    /* The next boundary comes this many ticks late (later ones keep their ticks). */
    void delayNext(UInt32 ticks)
    {
        delayNext_ = ticks;
        schedule();
    }

private:
    friend class FrameClocks;
    void init(Venc v);
    void reset();
    void start(UInt32 tick);
    void stop();
    void schedule();
    void fire(UInt32 gen);
    UInt32 boundaryTick(UInt64 k) const;
    void readMode();

    Venc venc_ = Venc::Hdmi;
    UInt32 fsEvent_ = 0;
    bool running_ = false;
    bool manual_ = false;
    bool dropNext_ = false;
    UInt32 delayNext_ = 0;
    UInt32 fid_ = 0;
    UInt32 startTick_ = 0;
    UInt64 next_ = 1;            /* index of the next boundary */
    UInt32 gen_ = 0;             /* stale timers of an earlier run are ignored (32 bits: the
                                    boundary timer's function then needs no heap block) */
    UInt64 timerId_ = 0;
    bool timerArmed_ = false;
    UInt64 frameNum_ = 0;        /* pixels per period (total pixels x lines) */
    UInt64 frameDen_ = 1;        /* pixel clock in kHz (x 2 when interlaced) */
    bool interlaced_ = false;
    UInt32 pixClkOverrideKHz_ = 0;
    std::vector<UInt32> toggles_;
};

class FrameClocks {
public:
    FrameClock &operator[](Venc v) { return clk_[static_cast<UInt32>(v)]; }
    FrameClock &hdmi() { return clk_[0]; }
    FrameClock &dvo2() { return clk_[1]; }
    FrameClock &sd() { return clk_[2]; }
    /* Re-evaluates which clocks run (the encoder and top-level models call
     * it on every write to an enable). */
    void update();
    void reset();
    FrameClocks();

private:
    FrameClock clk_[3];
    bool updating_ = false;
};

FrameClocks &frameClocks();

} // namespace sim

#endif
