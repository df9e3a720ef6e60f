/*
 * The board's video filter/amplifier chips, set for a video standard on
 * behalf of the digitizer driver: FILTRA, a register-programmed filter at
 * 0x2C, and FILTRB, whose mode pins hang on an I/O expander.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "devices/src/jorv_device.h"
#include "tarnos/tarnos_regaccess.h"
#include "platforms/zerb/src/jorv_platformZerbDevice.h"

Semaphore_Handle JorvPcfPortLock;
UInt8 JorvPcf8575Port[2];

namespace {

enum class FilterClass { Sd, Ed, Hd, FullHd };

FilterClass classOf(TRLX_Standard standard)
{
    switch (standard) {
    case TRLX_STD_NTSC:
    case TRLX_STD_PAL:
    case TRLX_STD_480I:
    case TRLX_STD_576I:
    case TRLX_STD_D1:
        return FilterClass::Sd;
    case TRLX_STD_480P:
    case TRLX_STD_576P:
    case TRLX_STD_VGA_60:
    case TRLX_STD_VGA_72:
    case TRLX_STD_VGA_75:
    case TRLX_STD_VGA_85:
        return FilterClass::Ed;
    case TRLX_STD_1080P_60:
    case TRLX_STD_1080P_50:
    case TRLX_STD_SXGA_60:
    case TRLX_STD_SXGA_75:
    case TRLX_STD_SXGAP_60:
    case TRLX_STD_SXGAP_75:
    case TRLX_STD_UXGA_60:
        return FilterClass::FullHd;
    default:
        return FilterClass::Hd;
    }
}

/* FILTRA: one value for its three filter registers. */
UInt8 filtraValue(FilterClass c)
{
    switch (c) {
    case FilterClass::Sd:
        return 0x04U;
    case FilterClass::Ed:
        return 0x4CU;
    case FilterClass::FullHd:
        return 0x9CU;
    case FilterClass::Hd:
    default:
        return 0x94U;
    }
}

constexpr UInt8 kFiltraRegs[3] = {1U, 2U, 3U};

/* FILTRB mode pins: bits 7:6 of the expander's first port; bits 5:4 are
 * driven low and bits 3:0 belong to other functions. */
using FiltrbMode = Jorv_RegField<6, 2>;
using FiltrbLowPins = Jorv_RegField<4, 2>;
using FiltrbOtherPins = Jorv_RegField<0, 4>;

UInt32 filtrbMode(FilterClass c)
{
    switch (c) {
    case FilterClass::Sd:
        return 0x0U;
    case FilterClass::Ed:
        return 0x2U;
    case FilterClass::FullHd:
        return 0x3U;
    case FilterClass::Hd:
    default:
        return 0x1U;
    }
}

} // namespace

Int32 Jorv_platformEnableFiltra(TRLX_Standard standard, UInt32 i2cInstId)
{
    const UInt8 value = filtraValue(classOf(standard));
    Int32 status = TRLX_SOK;
    for (UInt8 reg : kFiltraRegs) {
        const Int32 s = Jorv_deviceWrite8(i2cInstId, JORV_PLATFORM_FILTRA_ADDR, &reg, &value, 1U);
        if (TRLX_SOK == status) {
            status = s; /* the first failure is the result */
        }
    }
    return status;
}

Int32 Jorv_platformZerbEnableFiltrb(TRLX_Standard standard, UInt32 i2cInst, UInt32 ioExpAddr)
{
    UInt8 port[2] = {0U, 0U};
    Int32 status = Jorv_deviceRawRead8(i2cInst, ioExpAddr, port);
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt32 keep = port[0] & FiltrbOtherPins::MASK;
    port[0] = static_cast<UInt8>(keep | FiltrbLowPins::put(0U) | FiltrbMode::put(filtrbMode(classOf(standard))));
    status = Jorv_deviceRawWrite8(i2cInst, ioExpAddr, port);
    if (TRLX_SOK != status) {
        return status; /* the pins did not change: nothing to settle */
    }
    Task_sleep(JORV_PLATFORM_FILTRB_SETTLE_TICKS);
    return TRLX_SOK;
}

Int32 Jorv_filtrFiltersInit(void)
{
    if (NULL != JorvPcfPortLock) {
        return TRLX_SOK; /* already there */
    }
    Semaphore_Params prm;
    Semaphore_Params_init(&prm);
    prm.mode = Semaphore_Mode_BINARY;
    JorvPcfPortLock = Semaphore_create(1, &prm);
    memset(JorvPcf8575Port, 0, sizeof JorvPcf8575Port);
    return (NULL != JorvPcfPortLock) ? TRLX_SOK : TRLX_EALLOC;
}
