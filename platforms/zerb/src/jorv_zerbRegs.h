/*
 * Registers of the ZERB SoC that the platform set-up programs: the control
 * module, the clock and power manager and the PLL control block.
 */
#ifndef JORV_ZERB_REGS_H
#define JORV_ZERB_REGS_H

#include "tarnos/tarnos_regaccess.h"
#include "tarnos/tarnos_std.h"

/* ---------------------------------------------------------- control module */
constexpr UInt32 ZERB_CTRL_DEVICE_ID = 0x48140600U;   /* device identification */
constexpr UInt32 ZERB_CTRL_INT_MUX = 0x48140F64U;     /* interrupt multiplexer */
constexpr UInt32 ZERB_CTRL_SD_VENC = 0x48140670U;     /* video encoder control */
constexpr UInt32 ZERB_CTRL_SD_VENC_VALUE = 0x018800DBU; /* what the SD encoder needs before it opens */

using ZERB_DEVICE_ID_REV = Jorv_RegField<28, 4>;      /* silicon revision */
using ZERB_INT_MUX_JORVEX = Jorv_RegField<26, 1>;     /* routes the subsystem's interrupt */

/* ------------------------------------------------ clock and power manager */
constexpr UInt32 QELT_PRCM_BASE = 0x48180000U;
constexpr UInt32 CM_JORVEX_CLKSTCTRL = QELT_PRCM_BASE + 0x0800U;
constexpr UInt32 CM_JORVEX_JORVEX_CLK_CTRL = QELT_PRCM_BASE + 0x0820U;
constexpr UInt32 CM_JORVEX_HDMI_CLKCTRL = QELT_PRCM_BASE + 0x0824U;
constexpr UInt32 RM_JORVEX_RSTCTRL = QELT_PRCM_BASE + 0x0E10U;
constexpr UInt32 CM_ALWON_I2C_02_CLKCTRL = QELT_PRCM_BASE + 0x1564U;

/* Clock-domain control: transition mode (2 = software wake-up) and the
 * domain's clock activity. */
using PRCM_CLKSTCTRL_CLKTRCTRL = Jorv_RegField<0, 2>;
using PRCM_CLKSTCTRL_CLKACTIVITY = Jorv_RegField<8, 1>;
constexpr UInt32 PRCM_CLKTRCTRL_SW_WKUP = 2U;

/* Module clock control: module mode (2 = enabled) and idle status (0 = functional). */
using PRCM_CLKCTRL_MODULEMODE = Jorv_RegField<0, 2>;
using PRCM_CLKCTRL_MODULEMODE_ENABLED = Jorv_RegField<1, 1>;
using PRCM_CLKCTRL_IDLEST = Jorv_RegField<16, 2>;
constexpr UInt32 PRCM_MODULEMODE_ENABLE = 2U;
constexpr UInt32 PRCM_IDLEST_FUNCTIONAL = 0U;

/* ------------------------------------------------------------ PLL control */
constexpr UInt32 QELT_PLL_CTRL_BASE = 0x481C5000U;
constexpr UInt32 ZERB_DSSPLL_BASE = QELT_PLL_CTRL_BASE + 0x0170U;      /* the subsystem's PLL */
constexpr UInt32 ZERB_NUM_VIDEO_PLL = 3U;
constexpr UInt32 ZERB_VIDEO_PLL_BASE0 = QELT_PLL_CTRL_BASE + 0x01A0U;  /* VideoPll_Factors[0] */
constexpr UInt32 ZERB_VIDEO_PLL_STRIDE = 0x30U;
constexpr UInt32 zerbVideoPllBase(UInt32 element) { return ZERB_VIDEO_PLL_BASE0 + element * ZERB_VIDEO_PLL_STRIDE; }
static_assert(zerbVideoPllBase(1U) == 0x481C51D0U && zerbVideoPllBase(2U) == 0x481C5200U,
              "video PLL blocks");

/* Ten registers of every PLL block (offsets). */
constexpr UInt32 PLL_PWRCTRL = 0x00U;
constexpr UInt32 PLL_CLKCTRL = 0x04U;
constexpr UInt32 PLL_TENABLE = 0x08U;
constexpr UInt32 PLL_TENABLEDIV = 0x0CU;
constexpr UInt32 PLL_M2NDIV = 0x10U;
constexpr UInt32 PLL_MN2DIV = 0x14U;
constexpr UInt32 PLL_FRACDIV = 0x18U;
constexpr UInt32 PLL_BWCTRL = 0x1CU;
constexpr UInt32 PLL_FRACCTRL = 0x20U;
constexpr UInt32 PLL_STATUS = 0x24U;
constexpr UInt32 PLL_BLOCK_SIZE = 0x28U;

/* CLKCTRL: enable, idle request, DCO range; the bits the programming keeps. */
using PLL_CLKCTRL_ENABLE = Jorv_RegField<0, 1>;
using PLL_CLKCTRL_DCO_RANGE = Jorv_RegField<10, 3>;
using PLL_CLKCTRL_IDLE_REQ = Jorv_RegField<23, 1>;
constexpr UInt32 PLL_CLKCTRL_KEEP_MASK = ~(PLL_CLKCTRL_IDLE_REQ::MASK | PLL_CLKCTRL_DCO_RANGE::MASK);
static_assert(PLL_CLKCTRL_KEEP_MASK == 0xFF7FE3FFU, "CLKCTRL bits kept by the programming");

/* M2NDIV: pre-divider N and post-divider M2; MN2DIV: multiplier M. */
using PLL_M2NDIV_N = Jorv_RegField<0, 8>;
using PLL_M2NDIV_M2 = Jorv_RegField<16, 7>;
using PLL_MN2DIV_M = Jorv_RegField<0, 12>;

/* STATUS: in idle (both bits), phase and frequency lock (both bits). */
constexpr UInt32 PLL_STATUS_IDLE_MASK = 0x00000101U;
constexpr UInt32 PLL_STATUS_LOCK_MASK = 0x00000600U;

/* Strobes: TENABLEDIV loads the dividers, TENABLE the whole setting. */
constexpr UInt32 PLL_STROBE_ON = 1U;
constexpr UInt32 PLL_STROBE_OFF = 0U;

#endif
