/*
 * The one platform state and its accessors. A leaf: the set-up
 * (jorv_platform.cpp), the video PLL driver (jorv_platformDrv.cpp) and the
 * board side (zerb/) all read it, and it calls none of them.
 */
#include "platforms/src/jorv_platformCommon.h"

Jorv_platformCommonObj gPlatformCommonObj;

Jorv_PlatformId Jorv_platformGetId(void)
{
    return gPlatformCommonObj.platformId;
}

Jorv_PlatformCpuRev Jorv_platformGetCpuRev(void)
{
    return gPlatformCommonObj.cpuRev;
}
