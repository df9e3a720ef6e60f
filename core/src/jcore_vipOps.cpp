/*
 * VIP path core: the operation table the drivers reach the core through,
 * over the operations of both of its sources (instances and channels in
 * jcore_vip.cpp, per-frame work in jcore_vipFrame.cpp).
 */
#include "core/src/jcore_vip.h"

namespace {

/* The run-time check is per-frame work; every other command is the
 * instances' and channels'. */
Int32 vipControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    if ((JCORE_CMD_CHECK_RT == cmd) && (NULL != handle) && (NULL != args)) {
        return jcoreVipCheckRt(handle, static_cast<const Jcore_RtCheck *>(args));
    }
    return Jcore_vipControl(handle, cmd, args);
}

} // namespace

const Jcore_Ops VipCoreOps = {
    Jcore_vipGetProperty,
    Jcore_vipOpen,
    Jcore_vipClose,
    NULL, /* setFormat */
    NULL, /* getFormat */
    NULL, /* setMultiWinCfg */
    NULL, /* createLayout */
    NULL, /* deleteLayout */
    Jcore_vipGetDescInfo,
    Jcore_vipSetFsEvent,
    Jcore_vipSetParams,
    Jcore_vipGetParams,
    vipControl,
    Jcore_vipProgramDesc,
    Jcore_vipProgramReg,
    Jcore_vipUpdateDesc,
    NULL, /* updateMultiDesc */
    NULL, /* getDeiCtxInfo */
    NULL, /* updateContext */
    Jcore_vipUpdateRtMem,
    Jcore_vipProgramScCoeff,
    NULL, /* updateMode */
    Jcore_vipGetScFactorConfig,
};
