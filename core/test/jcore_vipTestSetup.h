/*
 * What the VIP path core needs below it, brought up as the subsystem
 * initialisation would (tests and the counted benchmark): the register
 * models, the top level, the resource manager, the parser ports, the
 * scalers and converters (instances 3 and 4 in the core's init table), the
 * VIP allocator and the core.
 */
#ifndef JCORE_VIP_TEST_SETUP_H
#define JCORE_VIP_TEST_SETUP_H

#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore_vip.h"
#include "hal/src/jorvhal_csc.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/src/jorvhal_vip.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace vipcoretest {

/* Outside the firmware: the models, the VPDMA engine running. */
inline void attachModels()
{
    (void)sim::procModels();
    (void)sim::vipParsers();
    (void)sim::jorvTop();
    sim::vpdma().setFirmwareRunning(true);
}

/* In a task, after JorvUtils_init; 0 when everything came up. */
inline Int32 bringUp()
{
    const JorvHal_JorvInstParams top = {JORVHAL_JORV_BASE_ADDRESS, 0u, 0u};
    Int32 st = JorvHal_jorvInit(&top);
    st |= Jrm_init(NULL);
    st |= JorvHal_vipInit(0u, NULL);
    st |= JorvHal_scInit(NULL);
    st |= JorvHal_cscInit(NULL);
    Jcore_VipResInitParams res;
    for (UInt32 vip = 0; vip < 2; vip++) {
        res.scHandle[vip] = JorvHal_scOpen(3u + vip);
        res.cscHandle[vip] = JorvHal_cscOpen(3u + vip);
        vipInitParams[vip].halHandle[JCORE_VIP_HAL_SC] = res.scHandle[vip];
        vipInitParams[vip].halHandle[JCORE_VIP_HAL_CSC] = res.cscHandle[vip];
    }
    st |= Jcore_vipResInit(&res);
    st |= Jcore_vipInit();
    return st;
}

/* The channel the flow tests and the benchmark use: the secondary input
 * scaled from 720 x 480 to a 360 x 240 4:2:0 frame. */
inline Jcore_VipParams yuv420Params()
{
    Jcore_VipParams p = {};
    p.memType = JORV_VPDMA_MT_NONTILEDMEM;
    p.fmt.width = 360u;
    p.fmt.height = 240u;
    p.fmt.pitch[0] = 368u;
    p.fmt.pitch[1] = 368u;
    p.fmt.dataFormat = TRLX_DF_YUV420SP_UV;
    p.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    p.scCfg.bypass = FALSE;
    p.cropCfg = {0u, 0u, 720u, 480u};
    p.srcWidth = 720u;
    p.srcHeight = 480u;
    p.isScReq = TRUE;
    return p;
}

} // namespace vipcoretest

#endif
