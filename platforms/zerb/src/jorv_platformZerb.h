/*
 * ZERB SoC side of the platform set-up: interrupt multiplexer, subsystem and
 * I2C clocks, SoC revision. Only the platform set-up calls these (the
 * revision read is public, see jorv_platform.h).
 */
#ifndef JORV_PLATFORM_ZERB_H
#define JORV_PLATFORM_ZERB_H

#include "jorv_platform.h"

/* Polls of the clock waits and the PLL waits (each bounded). */
#define JORV_PLATFORM_CLK_POLLS (100U)
#define JORV_PLATFORM_PLL_POLLS (100U)

Int32 Jorv_platformZERBSetIntMux(void);
Int32 Jorv_platformZERBEnableJorvexClk(void);
/* 0, or TRLX_ETIMEOUT when the I2C controllers' clock does not come up. */
Int32 Jorv_platformZERBEnableI2c(void);

#endif
