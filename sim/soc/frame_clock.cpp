/*
 * Encoder frame clocks.
 */
#include "sim/soc/frame_clock.h"

#include "sim/core/sim.h"
#include "sim/core/snapshot.h"

namespace sim {

namespace {

/* CLKC_VENC_ENA bit and frame-start event of each encoder. */
constexpr UInt32 kEnaBit[3] = {0u, 2u, 3u};
constexpr UInt32 kFsEvent[3] = {0u, 1u, 3u};

struct Timing {
    UInt32 pixels, lines;
    bool interlaced;
    UInt32 clkKHz;
};

/* Pixel clocks of the standard timings, by their totals. SXGA 75 shares
 * SXGA 60's totals (set its clock by hand). */
constexpr Timing kTimings[] = {
    {2200u, 1125u, false, 148500u}, {2640u, 1125u, false, 148500u}, {2200u, 1125u, true, 74250u},
    {2640u, 1125u, true, 74250u},   {1650u, 750u, false, 74250u},   {1980u, 750u, false, 74250u},
    {1344u, 806u, false, 65000u},   {1312u, 800u, false, 78750u},   {1688u, 1066u, false, 108000u},
    {2160u, 1250u, false, 162000u}, {858u, 525u, false, 27000u},    {864u, 625u, false, 27000u},
    {1716u, 525u, true, 27000u},    {1728u, 625u, true, 27000u},
};

} // namespace

// Being local to the function, the object is constructed by the first call, even one made during
// static initialisation.
FrameClockSources &frameClockSources()
{
    static FrameClockSources sources;
    return sources;
}

void FrameClock::init(Venc v)
{
    venc_ = v;
    fsEvent_ = kFsEvent[static_cast<UInt32>(v)];
}

// The encoder's identity alone survives: field id, toggle history and the test controls, pixel
// clock override included, return to their defaults.
void FrameClock::reset()
{
    const Venc v = venc_;
    *this = FrameClock();
    init(v);
}

// For 1080P60 this is 2475000 x 1000 / 148500 = 16666. Before a first start frameNum_ is 0 and
// frameDen_ is 1, which gives 0.
UInt32 FrameClock::periodUs() const
{
    return static_cast<UInt32>((frameNum_ * 1000u) / frameDen_);
}

void FrameClock::readMode()
{
    const FrameClockSources &src = frameClockSources();
    const VencTiming timing = (src.encoderTiming != nullptr) ? src.encoderTiming(venc_) : VencTiming{0u, 0u, false};
    UInt32 pixels = timing.pixels;
    UInt32 lines = timing.lines;
    const bool interlaced = timing.interlaced;
    if (pixels == 0u || lines == 0u) {
        pixels = 2200u;   /* an unprogrammed encoder runs 1080P60 timing */
        lines = 1125u;
    }
    UInt32 clk = 0;
    for (const Timing &t : kTimings) {
        if (t.pixels == pixels && t.lines == lines && t.interlaced == interlaced) {
            clk = t.clkKHz;
        }
    }
    // The override wins even when the table knows the totals.
    if (pixClkOverrideKHz_ != 0u) {
        clk = pixClkOverrideKHz_;
    }
    if (clk == 0u) {
        /* Unknown timing: 60 frames (or fields) a second. */
        clk = static_cast<UInt32>((static_cast<UInt64>(pixels) * lines * 60u) / (interlaced ? 2000u : 1000u));
        if (clk == 0u) {
            // Tiny totals round down to 0 kHz; 1 keeps frameDen_, a divisor, from being zero.
            clk = 1u;
        }
    }
    interlaced_ = interlaced;
    frameNum_ = static_cast<UInt64>(pixels) * lines;
    frameDen_ = static_cast<UInt64>(clk) * (interlaced ? 2u : 1u);
}

// Counted from the run's start and not from the previous boundary, so the rounding up does not
// accumulate. 1312 x 800 at 78750 kHz started at tick 100 gives 114, 127, 140.
UInt32 FrameClock::boundaryTick(UInt64 k) const
{
    /* Ticks are milliseconds: pixels / kHz. */
    const UInt64 num = k * frameNum_;
    return startTick_ + static_cast<UInt32>((num + frameDen_ - 1u) / frameDen_);
}

void FrameClock::start(UInt32 tick)
{
    // The mode is read here and nowhere else: new totals or a new override act from the next
    // start. Boundary 0 is the start itself, hence next_ = 1.
    readMode();
    running_ = true;
    startTick_ = tick;
    next_ = 1;
    gen_++;
    schedule();
}

void FrameClock::stop()
{
    running_ = false;
    gen_++;
    if (timerArmed_) {
        cancelModelTimer(timerId_);
        timerArmed_ = false;
    }
}

void FrameClock::schedule()
{
    if (timerArmed_) {
        cancelModelTimer(timerId_);
        timerArmed_ = false;
    }
    if (!running_ || manual_) {
        return;
    }
    // The delay moves this due tick alone; fire() clears it, and later boundaries are computed
    // without it.
    UInt32 due = boundaryTick(next_) + delayNext_;
    const UInt32 gen = gen_;
    timerId_ = addModelTimer(due, [this, gen] { fire(gen); });
    timerArmed_ = true;
}

void FrameClock::fire(UInt32 gen)
{
    if (gen != gen_ || !running_) {
        return;
    }
    timerArmed_ = false;
    delayNext_ = 0;
    next_++;
    /* A delayed boundary may have passed the next ones: they come now too,
     * in order. */
    const bool drop = dropNext_;
    // A dropped boundary still uses up its index, so the ones after it keep their ticks.
    dropNext_ = false;
    // The next timer is armed before the frame-start callback runs, so a callback that stops the
    // clock cancels that timer too.
    schedule();
    if (!drop) {
        fid_ ^= 1u;
        toggles_.push_back(ticks());
        if (frameClockSources().frameStart != nullptr) {
            frameClockSources().frameStart(fsEvent_, fid_);
        }
    }
}

void FrameClock::setManual(bool on)
{
    manual_ = on;
    schedule();
}

void FrameClock::step()
{
    if (!running_) {
        return;
    }
    const UInt32 gen = gen_;
    const bool wasManual = manual_;
    manual_ = true;
    fire(gen);
    manual_ = wasManual;
    schedule();
}

FrameClocks::FrameClocks()
{
    for (UInt32 i = 0; i < 3u; i++) {
        clk_[i].init(static_cast<Venc>(i));
    }
}

void FrameClocks::reset()
{
    for (FrameClock &c : clk_) {
        c.reset();
    }
    updating_ = false;
}

// Acts on changes alone: a clock that runs and is still wanted keeps its phase, however often an
// enable is written.
void FrameClocks::update()
{
    // A nested call, made while the sources are being read or clocks started, returns at once.
    if (updating_) {
        return;
    }
    updating_ = true;
    const FrameClockSources &src = frameClockSources();
    const UInt32 ena = (src.vencEna != nullptr) ? src.vencEna() : 0u;
    bool blockOn[3] = {false, false, false};
    for (UInt32 i = 0; (src.encoderOn != nullptr) && (i < 3u); i++) {
        blockOn[i] = src.encoderOn(static_cast<Venc>(i));
    }
    const UInt32 now = ticks();
    for (UInt32 i = 0; i < 3u; i++) {
        const bool want = blockOn[i] && ((ena >> kEnaBit[i]) & 1u) != 0u;
        if (want && !clk_[i].running()) {
            clk_[i].start(now);
        } else if (!want && clk_[i].running()) {
            clk_[i].stop();
        }
    }
    updating_ = false;
}

FrameClocks &frameClocks()
{
    static FrameClocks *clocks = [] {
        FrameClocks *c = new FrameClocks();
        addResetHook([c] { c->reset(); });
        snapshotByCopy(c);
        return c;
    }();
    return *clocks;
}

} // namespace sim
