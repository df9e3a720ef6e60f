/*
 * ZERB SoC set-up: interrupt multiplexer, subsystem and I2C clocks, the SoC
 * revision, the control module's video encoder register and the programming
 * sequence of a PLL block.
 *
 * Every wait on the hardware is a bounded poll with sleeps in between.
 */
#include "platforms/zerb/src/jorv_platformZerb.h"

#include "common/src/jorv_debug.h"
#include "tarnos/tarnos_regaccess.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/zerb/src/jorv_zerbRegs.h"
#include "tarnos/tarnos.h"

namespace {

enum class SleepAfter { EVERY_FAILED_POLL, BETWEEN_POLLS };

/* Polls addr until (value & mask) == want, at most polls reads, sleeping
 * sleepTicks after a failed poll (the clock waits not after the last one);
 * TRUE when it got there. */
Bool pollReg(UInt32 addr, UInt32 mask, UInt32 want, UInt32 polls, UInt32 sleepTicks, SleepAfter when)
{
    for (UInt32 i = 0U; i < polls; i++) {
        if ((Jorv_regRead32(addr) & mask) == want) {
            return TRUE;
        }
        if ((when == SleepAfter::EVERY_FAILED_POLL) || ((i + 1U) < polls)) {
            Task_sleep(sleepTicks);
        }
    }
    return FALSE;
}

} // namespace

Int32 Jorv_platformZERBSetIntMux(void)
{
    Jorv_regWrite32(ZERB_CTRL_INT_MUX, Jorv_regRead32(ZERB_CTRL_INT_MUX) | ZERB_INT_MUX_JORVEX::MASK);
    return TRLX_SOK;
}

Int32 Jorv_platformZERBEnableJorvexClk(void)
{
    Jorv_regWrite32(RM_JORVEX_RSTCTRL, 0U);
    Jorv_regWrite32(CM_JORVEX_CLKSTCTRL, PRCM_CLKSTCTRL_CLKTRCTRL::put(PRCM_CLKTRCTRL_SW_WKUP));
    Task_sleep(1U);
    Jorv_regWrite32(CM_JORVEX_JORVEX_CLK_CTRL, PRCM_CLKCTRL_MODULEMODE::put(PRCM_MODULEMODE_ENABLE));
    Jorv_regWrite32(CM_JORVEX_HDMI_CLKCTRL, PRCM_CLKCTRL_MODULEMODE::put(PRCM_MODULEMODE_ENABLE));

    /* A clock that stays off is reported but does not stop the start-up. */
    if (!pollReg(CM_JORVEX_CLKSTCTRL, PRCM_CLKSTCTRL_CLKACTIVITY::MASK, PRCM_CLKSTCTRL_CLKACTIVITY::MASK,
                 JORV_PLATFORM_CLK_POLLS, 1U, SleepAfter::BETWEEN_POLLS)) {
        Jorv_printf("JORVEX Clocks not enabled\n");
    }
    if (!pollReg(CM_JORVEX_JORVEX_CLK_CTRL, PRCM_CLKCTRL_MODULEMODE_ENABLED::MASK,
                 PRCM_CLKCTRL_MODULEMODE_ENABLED::MASK, JORV_PLATFORM_CLK_POLLS, 1U, SleepAfter::BETWEEN_POLLS)) {
        Jorv_printf("JORVEX Clocks not enabled\n");
    }
    Jorv_regWrite32(RM_JORVEX_RSTCTRL, 0U);
    return TRLX_SOK;
}

Int32 Jorv_platformZERBEnableI2c(void)
{
    Jorv_regWrite32(CM_ALWON_I2C_02_CLKCTRL, PRCM_CLKCTRL_MODULEMODE::put(PRCM_MODULEMODE_ENABLE));
    if (pollReg(CM_ALWON_I2C_02_CLKCTRL, PRCM_CLKCTRL_IDLEST::MASK, PRCM_CLKCTRL_IDLEST::put(PRCM_IDLEST_FUNCTIONAL),
                JORV_PLATFORM_CLK_POLLS, 1U, SleepAfter::BETWEEN_POLLS)) {
        Jorv_printf("=== I2C0/2 Clk is active ===\n");
        return TRLX_SOK;
    }
    Jorv_printf("=== I2C0/2 Clk is Non active ===\n");
    return TRLX_ETIMEOUT;
}

Jorv_PlatformCpuRev Jorv_platformZERBGetCpuRev(void)
{
    const UInt32 rev = ZERB_DEVICE_ID_REV::get(Jorv_regRead32(ZERB_CTRL_DEVICE_ID));
    switch (rev) {
    case 0x0U:
        return JORV_PLATFORM_CPU_REV_1_0;
    case 0x3U:
    case 0xCU:
        return JORV_PLATFORM_CPU_REV_2_1;
    default:
        Jorv_printf("PLATFORM: UNKNOWN CPU detected, defaulting to JORV_PLATFORM_CPU_REV_2_1\n");
        return JORV_PLATFORM_CPU_REV_2_1;
    }
}

void Jorv_platformZERBSetSdVencCtrl(void)
{
    Jorv_regWrite32(ZERB_CTRL_SD_VENC, ZERB_CTRL_SD_VENC_VALUE);
}

Int32 Jorv_platformPllCfg(UInt32 Base_Address, UInt32 N, UInt32 M, UInt32 M2, UInt32 CLKCTRL_VAL)
{
    const UInt32 clkCtrl = Base_Address + PLL_CLKCTRL;
    const UInt32 status = Base_Address + PLL_STATUS;

    /* Idle the PLL before its dividers change; a PLL that does not go idle
     * is reported and programmed all the same. */
    Jorv_regWrite32(clkCtrl, Jorv_regRead32(clkCtrl) | PLL_CLKCTRL_IDLE_REQ::MASK);
    if (!pollReg(status, PLL_STATUS_IDLE_MASK, PLL_STATUS_IDLE_MASK, JORV_PLATFORM_PLL_POLLS, 10U, SleepAfter::EVERY_FAILED_POLL)) {
        Jorv_printf("Not able to put PLL in idle!!!\n");
    }

    Jorv_regWrite32(clkCtrl, Jorv_regRead32(clkCtrl) & ~PLL_CLKCTRL_ENABLE::MASK);
    Task_sleep(1U);

    Jorv_regWrite32(Base_Address + PLL_M2NDIV, PLL_M2NDIV_N::put(N) | PLL_M2NDIV_M2::put(M2));
    Jorv_regWrite32(Base_Address + PLL_MN2DIV, PLL_MN2DIV_M::put(M));
    Task_sleep(1U);

    Jorv_regWrite32(Base_Address + PLL_TENABLEDIV, PLL_STROBE_ON);
    Task_sleep(1U);
    Jorv_regWrite32(Base_Address + PLL_TENABLEDIV, PLL_STROBE_OFF);
    Task_sleep(1U);
    Jorv_regWrite32(Base_Address + PLL_TENABLE, PLL_STROBE_ON);
    Task_sleep(1U);
    Jorv_regWrite32(Base_Address + PLL_TENABLE, PLL_STROBE_OFF);
    Task_sleep(1U);

    /* Leaves idle with the new DCO range and output bits. */
    Jorv_regWrite32(clkCtrl, (Jorv_regRead32(clkCtrl) & PLL_CLKCTRL_KEEP_MASK) | CLKCTRL_VAL);
    (void)Jorv_regRead32(clkCtrl);

    const Bool locked = pollReg(status, PLL_STATUS_LOCK_MASK, PLL_STATUS_LOCK_MASK, JORV_PLATFORM_PLL_POLLS, 10U, SleepAfter::EVERY_FAILED_POLL);
    Task_sleep(1U);
    if (!locked) {
        Jorv_printf("PLL Not Getting Locked!!!\n");
        return TRLX_EFAIL;
    }
    return TRLX_SOK;
}
