/*
 * Model of the SoC's PLL blocks: the subsystem PLL (DSSPLL, 0x481C5170) and
 * the three video PLLs (0x481C51A0, 0x481C51D0, 0x481C5200). Each block is
 * ten registers (0x28 bytes); a model sits exactly on its block.
 *
 * The status follows the programming sequence:
 *  - CLKCTRL bit 23 set (idle request): lock lost; STATUS bits 0 and 8 (in
 *    idle) read set from the IDLE_POLLS-th STATUS read on, while the request
 *    stays set.
 *  - TENABLEDIV pulsed 1 -> 0, then TENABLE pulsed 1 -> 0: the dividers in
 *    M2NDIV (N bits 7:0, M2 bits 22:16) and MN2DIV (M bits 11:0) are loaded.
 *  - CLKCTRL written with bit 23 clear and bit 0 set after a load: STATUS
 *    bits 9 and 10 (phase and frequency lock) read set from the LOCK_POLLS-th
 *    STATUS read on; at that moment the loaded setting becomes the
 *    programmed one (programmed(), lockCount()).
 *  - CLKCTRL bit 0 cleared: lock lost.
 * STATUS is read-only; every other register is plain memory.
 *
 * Fault switches (cleared at power-on reset): idle.never ("never idle") and
 * lock.never ("never locks").
 */
#ifndef SIM_PLL_MODEL_H
#define SIM_PLL_MODEL_H

#include "sim/core/regmodel_util.h"

namespace sim {

class PllModel : public TableModel {
public:
    static constexpr UInt32 PWRCTRL = 0x00u; /* offsets */
    static constexpr UInt32 CLKCTRL = 0x04u;
    static constexpr UInt32 TENABLE = 0x08u;
    static constexpr UInt32 TENABLEDIV = 0x0Cu;
    static constexpr UInt32 M2NDIV = 0x10u;
    static constexpr UInt32 MN2DIV = 0x14u;
    static constexpr UInt32 FRACDIV = 0x18u;
    static constexpr UInt32 BWCTRL = 0x1Cu;
    static constexpr UInt32 FRACCTRL = 0x20u;
    static constexpr UInt32 STATUS = 0x24u;
    static constexpr UInt32 BLOCK_SIZE = 0x28u;

    static constexpr UInt32 CLKCTRL_RESET = 0x00100C01u; /* enabled, DCO range 3, bit 20 */
    static constexpr UInt32 IDLE_POLLS = 2u;
    static constexpr UInt32 LOCK_POLLS = 3u;
    static constexpr double REF_HZ = 20000000.0;

    static constexpr UInt32 DSSPLL_BASE = 0x481C5170u;
    static constexpr UInt32 VIDEO_PLL_BASE0 = 0x481C51A0u;
    static constexpr UInt32 VIDEO_PLL_STRIDE = 0x30u;

    /* A divider setting, decoded. */
    struct Setting {
        bool valid = false;
        UInt32 n = 0u;
        UInt32 m = 0u;
        UInt32 m2 = 0u;
        UInt32 clkCtrl = 0u; /* CLKCTRL as written when leaving idle */
        /* REF_HZ / (n + 1) * m, and that divided by m2. */
        double dcoHz() const { return REF_HZ / static_cast<double>(n + 1u) * static_cast<double>(m); }
        double outputHz() const { return (m2 == 0u) ? 0.0 : dcoHz() / static_cast<double>(m2); }
    };

    PllModel(const char *name, UInt32 base);
    void reset() override;

    bool locked() const { return locked_; }
    bool inIdle() const { return idleReq_ && idle.settled(); }
    /* The setting that reached lock last, and how many times a lock was reached. */
    const Setting &programmed() const { return programmed_; }
    UInt32 lockCount() const { return lockCount_; }

    PollSettle idle; /* idle.never: the block never reports idle */
    PollSettle lock; /* lock.never: the block never locks */

protected:
    void onWrite(UInt32 offset, UInt32 oldValue, UInt32 newValue, UInt32 written) override;
    UInt32 onRead(UInt32 offset, UInt32 value) override;

private:
    bool idleReq_ = false;
    bool divPulse_ = false;   /* TENABLEDIV went 1 */
    bool divLoaded_ = false;  /* TENABLEDIV went 1 -> 0 */
    bool enPulse_ = false;    /* TENABLE went 1 */
    bool loaded_ = false;     /* a whole load since the idle request */
    bool lockPending_ = false;
    bool locked_ = false;
    Setting loadedSetting_;
    Setting programmed_;
    UInt32 lockCount_ = 0u;
};

/* The subsystem PLL and the video PLLs (element 0..2), attached on first use. */
PllModel &dssPll();
PllModel &videoPll(UInt32 element);

} // namespace sim

#endif
