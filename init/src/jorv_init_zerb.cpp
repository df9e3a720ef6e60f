/*
 * Subsystem initialisation and de-initialisation of this chip.
 *
 * One table holds every stage in initialisation order; each stage has an
 * up flag. A stage that fails takes back what it created, so its flag tells
 * the truth: a retry runs exactly the stages that are down and nothing is
 * created twice, and a de-initialisation releases exactly what is up.
 */
#include "init/src/jorv_init_zerb.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore_grpx.h"
#include "core/jcore_vipRes.h"
#include "core/src/jcore_bp.h"
#include "core/src/jcore_dei.h"
#include "core/src/jcore_dwp.h"
#include "core/src/jcore_sec.h"
#include "core/src/jcore_swp.h"
#include "core/src/jcore_vip.h"
#include "drivers/capture/src/jorv_captDrv.h"
#include "drivers/display/src/jorv_dctrlDrv.h"
#include "drivers/display/src/jorv_dlm.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/common/src/jorvdrv_m2mReq.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDeiDrv.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mScDrv.h"
#include "drivers/m2m/nsf/src/jorvdrv_m2mNsfDrv.h"
#include "drivers/display/src/jorv_dispGrpx.h"
#include "drivers/display/src/jorv_display.h"
#include "hal/src/jorvhal_chrus.h"
#include "hal/src/jorvhal_cig.h"
#include "hal/src/jorvhal_comp.h"
#include "hal/src/jorvhal_csc.h"
#include "hal/src/jorvhal_dei.h"
#include "hal/src/jorvhal_grpx.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_nf.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/src/jorvhal_sdvenc.h"
#include "hal/src/jorvhal_vcomp.h"
#include "hal/src/jorvhal_vip.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "jorv_platform.h"
#include "trlx.h"

Jorvi_Obj gJorviObj;
Jorvi_HalHandles gJorviHalHandles;

namespace {

/* ---------------------------------------------------- instance tables */

/* The processing blocks' tables (chrusInstParams, cigInstParams,
 * blendInstParams, cscInstParams, deiInstParams, nfInstParams, scInstParams,
 * vcompInstParams, grpxInstParams) are constant data published by their
 * modules; the rest are here. */


constexpr JorvHal_HdVencInstParams hdvencInstParams[JORVI_NUM_HDVENC] = {
    {DC_HDVENC_HDMI_HANDLE_IDX, JORVHAL_HDVENC_HDMI_BASE_ADDRESS, 0u, {0u}},
    {DC_HDVENC_DVO2_HANDLE_IDX, JORVHAL_HDVENC_DVO2_BASE_ADDRESS, 0u, {0u}},
};

constexpr JorvHal_SdVencInstParams sdvencInstParams[1] = {
    {0u, JORVHAL_SDVENC_BASE_ADDRESS, 0u, {0u}},
};

/* VIP0 ports A and B, VIP1 ports A and B. */
constexpr JorvHal_VipInstParams vipInstParams[JORVHAL_VIP_NUM_PORT_OBJ] = {
    {JORVHAL_VIP0_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP0_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP1_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP1_PARSER_BASE_ADDRESS},
};

/* ------------------------------------------------------------ messages */

const Char *const kGroupInitName[JORVI_GROUP_MAX] = {
    "Jorv_init", "jorviHalInit", "jorviCommonInit", "jorviDCtrlInit", "jorviCoreInit", "jorviDriverInit",
};

/* "%s (%d):" then "%s: Error @ line %d\n". */
void failBoth(const Char *name, Int32 line)
{
    Jorv_printf("%s (%d):", name, static_cast<int>(line));
    Jorv_printf("%s: Error @ line %d\n", name, static_cast<int>(line));
}

void failLine(const Char *name, Int32 line)
{
    Jorv_printf("%s: Error @ line %d\n", name, static_cast<int>(line));
}

/* ------------------------------------------------------------ utilities */

Int32 utilsInit(void)
{
    const Int32 status = JorvUtils_init(NULL);
    if (TRLX_SOK != status) {
        failLine(kGroupInitName[JORVI_GROUP_UTILS], __LINE__);
    }
    return status;
}

Int32 utilsDeInit(void)
{
    return JorvUtils_deInit(NULL);
}

/* ------------------------------------------------------ hardware modules */

Int32 halJorvInit(void)
{
    const JorvHal_JorvInstParams jorvInstParams = {JORVHAL_JORV_BASE_ADDRESS, Jorv_platformGetId(),
                                                   Jorv_platformGetCpuRev()};
    const Int32 status = JorvHal_jorvInit(&jorvInstParams);
    if (TRLX_SOK != status) {
        failBoth("jorviHalInit", __LINE__);
    }
    return status;
}

Int32 halClkcInit(void)
{
    const Int32 status = JorvHal_jorvClkcModuleEnableAll();
    JorvHal_jorvVencClkSelInit();
    if (TRLX_SOK != status) {
        failBoth("jorviHalInit", __LINE__);
    }
    return status;
}

Int32 halVpdmaInit(void)
{
    /* The revision is read again from the hardware: an unknown code is
     * reported there and counts as 2.1. */
    const Jorv_PlatformCpuRev cpuRev = Jorv_platformZERBGetCpuRev();
    const JorvHal_VpdmaVersion ver =
        (JORV_PLATFORM_CPU_REV_1_0 == cpuRev) ? JORVHAL_VPDMA_VER_286 : JORVHAL_VPDMA_VER_1AD;
    /* The line-buffer sizes follow the revision the platform reported. */
    const JorvHal_VpdmaInstParams vpdmaInstParams = {JORVHAL_VPDMA_BASE_ADDRESS, JORVHAL_JORV_BASE_ADDRESS,
                                                     Jorv_platformGetCpuRev()};
    const Int32 status = JorvHal_vpdmaInit(ver, &vpdmaInstParams);
    if (TRLX_SOK != status) {
        failBoth("jorviHalInit", __LINE__);
        /* A late failure leaves the window splitter set up, which would
         * refuse the next attempt: take it back so that a retry starts clean
         * (it answers "not initialised" when the failure came before it). */
        (void)JorvHal_mosaicDeInit();
    }
    return status;
}

Int32 halMosaicDeInit(void)
{
    const Int32 status = JorvHal_mosaicDeInit();
    if (TRLX_SOK != status) {
        failBoth("jorviHalDeInit", __LINE__);
    }
    return status;
}

/* A module initialisation whose failure ends the stage with both lines. */
Int32 halChecked(Int32 status, Int32 line)
{
    if (TRLX_SOK != status) {
        failBoth("jorviHalInit", line);
    }
    return status;
}

Int32 halChrusInit(void) { return halChecked(JorvHal_chrusInit(chrusInstParams), __LINE__); }
Int32 halCigInit(void) { return halChecked(JorvHal_cigInit(cigInstParams), __LINE__); }
Int32 halCompInit(void) { return halChecked(JorvHal_compInit(blendInstParams), __LINE__); }
Int32 halVcompInit(void) { return halChecked(JorvHal_vcompInit(vcompInstParams), __LINE__); }
Int32 halCscInit(void) { return halChecked(JorvHal_cscInit(cscInstParams), __LINE__); }
Int32 halDeiInit(void) { return halChecked(JorvHal_deiInit(deiInstParams), __LINE__); }
Int32 halNfInit(void) { return halChecked(JorvHal_nfInit(nfInstParams), __LINE__); }
Int32 halScInit(void) { return halChecked(JorvHal_scInit(scInstParams), __LINE__); }
Int32 halGrpxInit(void) { return halChecked(JorvHal_grpxInit(grpxInstParams), __LINE__); }

Int32 halScDeInit(void)
{
    const Int32 status = JorvHal_scDeInit(NULL);
    if (TRLX_SOK != status) {
        failBoth("jorviHalDeInit", __LINE__);
    }
    return status;
}

Int32 halGrpxDeInit(void)
{
    return JorvHal_grpxDeInit();
}

Int32 halHdvencInit(void)
{
    JorvHal_hdvencInit(JORVI_NUM_HDVENC, hdvencInstParams);
    return TRLX_SOK;
}

Int32 halSdvencInit(void) { return halChecked(JorvHal_sdvencInit(1u, sdvencInstParams), __LINE__); }
Int32 halVipInit(void) { return halChecked(JorvHal_vipInit(JORVHAL_VIP_NUM_PORT_OBJ, vipInstParams), __LINE__); }

/* ------------------------------------------------------- shared managers */

Int32 jrmInit(void)
{
    const Int32 status = Jrm_init(NULL);
    if (TRLX_SOK != status) {
        failBoth("jorviCommonInit", __LINE__);
    }
    return status;
}

Int32 jrmDeInit(void)
{
    return Jrm_deInit();
}

Int32 jemInit(void)
{
    const Int32 status = Jem_init(NULL);
    if (TRLX_SOK != status) {
        failBoth("jorviCommonInit", __LINE__);
        /* The manager goes on after a failed create: whatever it did create
         * (its semaphore or its interrupt) must not outlive the failure. */
        (void)Jem_deInit(NULL);
    }
    return status;
}

Int32 jemDeInit(void)
{
    return Jem_deInit(NULL);
}

Int32 dlmInit(void)
{
    const Int32 status = JorvDlm_init();
    if (TRLX_SOK != status) {
        failBoth("jorviCommonInit", __LINE__);
    }
    return status;
}

Int32 dlmDeInit(void)
{
    const Int32 status = JorvDlm_deInit();
    if (TRLX_SOK != status) {
        failLine("jorviCommonDeInit", __LINE__);
    }
    return status;
}

Int32 mlmInit(void)
{
    const Int32 status = Mlm_init(NULL);
    if (TRLX_SOK != status) {
        failBoth("jorviCommonInit", __LINE__);
    }
    return status;
}

Int32 mlmDeInit(void)
{
    return Mlm_deInit(NULL);
}

/* The memory-to-memory request layer's builder task. */
Int32 m2mReqInit(void)
{
    const Int32 status = JorvMdrv_reqInit();
    if (TRLX_SOK != status) {
        failBoth("jorviCommonInit", __LINE__);
    }
    return status;
}

Int32 m2mReqDeInit(void)
{
    return JorvMdrv_reqDeInit();
}

/* ------------------------------------------------------------- drivers */

/* The scaler: the cores' operation tables of each instance go into its
 * table first (input core, output core); a failure leaves nothing
 * registered. */
Int32 mdrvScInit(void)
{
    static const Jcore_Ops *const kIn[JORV_M2M_SC_INST_MAX] = {&SecCoreOps, &JcoreBpCoreOps, &JcoreBpCoreOps,
                                                               &SecCoreOps, &SecCoreOps};
    static const Jcore_Ops *const kOut[JORV_M2M_SC_INST_MAX] = {&SwpCoreOps, &SwpCoreOps, &SwpCoreOps,
                                                                &VipCoreOps, &VipCoreOps};
    const Int32 status = JorvMdrv_scInit(kIn, kOut);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_DRIVER], __LINE__);
    }
    return status;
}

/* Refused while a handle is open. */
Int32 mdrvScDeInit(void)
{
    return JorvMdrv_scDeInit();
}

/* The capture driver: a failed initialisation holds nothing. */
Int32 captInit(void)
{
    const Int32 status = Jorv_captInit();
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_DRIVER], __LINE__);
    }
    return status;
}

Int32 captDeInit(void)
{
    return Jorv_captDeInit();
}

/* The noise filter: its initialisation registers it; a failure leaves
 * nothing registered. */
/* The deinterlacer driver on the deinterlacer, its write-back and the VIP
 * cores; it registers itself and undoes its initialisation when refused. */
Int32 m2mDeiInit(void)
{
    const Int32 status = JorvMdrv_deiInit(&DeiCoreOps, &DwpCoreOps, &VipCoreOps);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_DRIVER], __LINE__);
    }
    return status;
}

Int32 m2mDeiDeInit(void)
{
    return JorvMdrv_deiDeInit();
}

Int32 nsfInit(void)
{
    const Int32 status = Jorv_nsfInit();
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_DRIVER], __LINE__);
        (void)Jorv_nsfDeInit();
    }
    return status;
}

Int32 nsfDeInit(void)
{
    return Jorv_nsfDeInit();
}

/* -------------------------------------------------------- HAL open/close */

typedef JorvHal_Handle (*HalOpenFxn)(void);
typedef Int32 (*HalCloseFxn)(JorvHal_Handle handle);

/* One step of the open sequence: a module instance into its slot, or (slot
 * NULL) the SoC control register write. A NULL open marks a module that is
 * not in this build: its slot stays empty. */
struct HalOpenStep {
    JorvHal_Handle *slot;
    HalOpenFxn open;
    Int32 line;
};

struct HalCloseStep {
    JorvHal_Handle *slot;
    HalCloseFxn close;
    Int32 line;
    Bool isVcomp;        /* its failure also prints "%s (%d):" */
    Bool alwaysEmpty;    /* the SD encoder's slot is emptied whatever its close returned */
};

template <UInt32 inst> JorvHal_Handle openCsc(void) { return JorvHal_cscOpen(inst); }
template <UInt32 inst> JorvHal_Handle openChrus(void) { return JorvHal_chrusOpen(inst); }
template <UInt32 inst> JorvHal_Handle openSc(void) { return JorvHal_scOpen(inst); }
template <UInt32 inst> JorvHal_Handle openGrpx(void) { return JorvHal_grpxOpen(inst); }
JorvHal_Handle openDei0(void) { return JorvHal_deiOpen(0u); }
JorvHal_Handle openVcomp0(void) { return JorvHal_vcompOpen(0u); }
JorvHal_Handle openComp0(void) { return JorvHal_compOpen(0u); }
JorvHal_Handle openCig0(void) { return JorvHal_cigOpen(0u); }
Int32 closeGrpx(JorvHal_Handle handle) { return JorvHal_grpxClose(static_cast<JorvHal_GrpxHandle>(handle)); }
JorvHal_Handle openSdVenc0(void) { return JorvHal_sdvencOpen(0u); }
JorvHal_Handle openHdVencHdmi(void) { return JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX); }
JorvHal_Handle openHdVencDvo2(void) { return JorvHal_hdvencOpen(DC_HDVENC_DVO2_HANDLE_IDX); }

/* VCOMP; CSC 1, 0, 3, 4, 5; COMP; CIG; the control register; SD VENC;
 * HD VENC HDMI and DVO2; DEI; CHRUS 2, 3, 0, 4, 5, 1; SC 2, 0, 1, 3, 4;
 * graphics 0 to 2. CSC 2 is not opened. */
constexpr HalOpenStep kHalOpenSteps[] = {
    {&gJorviHalHandles.VcompHandle, openVcomp0, __LINE__},
    {&gJorviHalHandles.CscHandles[1], openCsc<1u>, __LINE__},
    {&gJorviHalHandles.CscHandles[0], openCsc<0u>, __LINE__},
    {&gJorviHalHandles.CscHandles[3], openCsc<3u>, __LINE__},
    {&gJorviHalHandles.CscHandles[4], openCsc<4u>, __LINE__},
    {&gJorviHalHandles.CscHandles[5], openCsc<5u>, __LINE__},
    {&gJorviHalHandles.CompHandle, openComp0, __LINE__},
    {&gJorviHalHandles.CigHandle, openCig0, __LINE__},
    {NULL, NULL, __LINE__},
    {&gJorviHalHandles.SdVencHandle, openSdVenc0, __LINE__},
    {&gJorviHalHandles.HdVencHandles[0], openHdVencHdmi, __LINE__},
    {&gJorviHalHandles.HdVencHandles[1], openHdVencDvo2, __LINE__},
    {&gJorviHalHandles.DeiHandle, openDei0, __LINE__},
    {&gJorviHalHandles.ChrusHandle[2], openChrus<2u>, __LINE__},
    {&gJorviHalHandles.ChrusHandle[3], openChrus<3u>, __LINE__},
    {&gJorviHalHandles.ChrusHandle[0], openChrus<0u>, __LINE__},
    {&gJorviHalHandles.ChrusHandle[4], openChrus<4u>, __LINE__},
    {&gJorviHalHandles.ChrusHandle[5], openChrus<5u>, __LINE__},
    {&gJorviHalHandles.ChrusHandle[1], openChrus<1u>, __LINE__},
    {&gJorviHalHandles.ScHandle[2], openSc<2u>, __LINE__},
    {&gJorviHalHandles.ScHandle[0], openSc<0u>, __LINE__},
    {&gJorviHalHandles.ScHandle[1], openSc<1u>, __LINE__},
    {&gJorviHalHandles.ScHandle[3], openSc<3u>, __LINE__},
    {&gJorviHalHandles.ScHandle[4], openSc<4u>, __LINE__},
    {&gJorviHalHandles.GrpxHandles[0], openGrpx<0u>, __LINE__},
    {&gJorviHalHandles.GrpxHandles[1], openGrpx<1u>, __LINE__},
    {&gJorviHalHandles.GrpxHandles[2], openGrpx<2u>, __LINE__},
};

/* VCOMP, CSC 1, 0, 5, COMP, CIG, SD VENC, HD VENC HDMI and DVO2, graphics
 * 0 to 2; then the rest of what the open step opened (CSC 3 and 4, DEI,
 * CHRUS, SC), whose owners (the path cores) are down by now. */
constexpr HalCloseStep kHalCloseSteps[] = {
    {&gJorviHalHandles.VcompHandle, JorvHal_vcompClose, __LINE__, TRUE, FALSE},
    {&gJorviHalHandles.CscHandles[1], JorvHal_cscClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.CscHandles[0], JorvHal_cscClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.CscHandles[5], JorvHal_cscClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.CompHandle, JorvHal_compClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.CigHandle, JorvHal_cigClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.SdVencHandle, JorvHal_sdvencClose, __LINE__, FALSE, TRUE},
    {&gJorviHalHandles.HdVencHandles[0], JorvHal_hdvencClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.HdVencHandles[1], JorvHal_hdvencClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.GrpxHandles[0], closeGrpx, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.GrpxHandles[1], closeGrpx, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.GrpxHandles[2], closeGrpx, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.CscHandles[3], JorvHal_cscClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.CscHandles[4], JorvHal_cscClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.DeiHandle, JorvHal_deiClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ChrusHandle[2], JorvHal_chrusClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ChrusHandle[3], JorvHal_chrusClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ChrusHandle[0], JorvHal_chrusClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ChrusHandle[4], JorvHal_chrusClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ChrusHandle[5], JorvHal_chrusClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ChrusHandle[1], JorvHal_chrusClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ScHandle[2], JorvHal_scClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ScHandle[0], JorvHal_scClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ScHandle[1], JorvHal_scClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ScHandle[3], JorvHal_scClose, __LINE__, FALSE, FALSE},
    {&gJorviHalHandles.ScHandle[4], JorvHal_scClose, __LINE__, FALSE, FALSE},
};

constexpr UInt32 kNumHalOpenSteps = sizeof(kHalOpenSteps) / sizeof(kHalOpenSteps[0]);
constexpr UInt32 kNumHalCloseSteps = sizeof(kHalCloseSteps) / sizeof(kHalCloseSteps[0]);
static_assert(kNumHalOpenSteps == 27u, "26 handles and the control register");
static_assert(kNumHalCloseSteps == 26u, "every handle the open step opens");
static_assert(sizeof(Jorvi_HalHandles) == 27u * sizeof(JorvHal_Handle), "27 slots (CSC 2 is never opened)");

/* The display controller's stage failed or its handles are closed again:
 * close what the open step opened; the open stage is down whatever a close
 * returned (a module's close fails only for a handle that is not open). */
Int32 dctrlReleaseHandles(void)
{
    const Int32 status = jorviHalClose();
    gJorviObj.stageUp[JORVI_STAGE_HAL_OPEN] = FALSE;
    return status;
}

Int32 halOpenInit(void)
{
    const Int32 status = jorviHalOpen();
    if (TRLX_SOK != status) {
        (void)dctrlReleaseHandles();
    }
    return status;
}

Int32 halOpenDeInit(void)
{
    const Int32 status = dctrlReleaseHandles();
    if (TRLX_SOK != status) {
        failLine("jorviDCtrlDeInit", __LINE__);
    }
    return status;
}

/* The display controller (driver 0) from the handles it drives. A failure
 * closes the handles again, so that a retry reopens them. */
Int32 dctrlInit(void)
{
    Dc_InitParams prms = {};
    prms.halHandle[DC_HAL_CSC_HDCOMP] = gJorviHalHandles.CscHandles[0];
    prms.halHandle[DC_HAL_CSC_SD] = gJorviHalHandles.CscHandles[1];
    prms.halHandle[DC_HAL_VCOMP] = gJorviHalHandles.VcompHandle;
    prms.halHandle[DC_HAL_CIG] = gJorviHalHandles.CigHandle;
    prms.halHandle[DC_HAL_COMP] = gJorviHalHandles.CompHandle;
    prms.halHandle[DC_HAL_HDMI_VENC] = gJorviHalHandles.HdVencHandles[0];
    prms.halHandle[DC_HAL_DVO2_VENC] = gJorviHalHandles.HdVencHandles[1];
    prms.halHandle[DC_HAL_SD_VENC] = gJorviHalHandles.SdVencHandle;
    prms.halHandle[DC_HAL_CSC_VCOMP] = gJorviHalHandles.CscHandles[5];
    const Int32 status = Dc_init(&prms);
    if (TRLX_SOK != status) {
        failLine(kGroupInitName[JORVI_GROUP_DCTRL], __LINE__);
        (void)dctrlReleaseHandles();
    }
    return status;
}

/* An open channel keeps the controller, and with it its handles, up. */
Int32 dctrlDeInit(void)
{
    const Int32 status = Dc_deInit(NULL);
    if (TRLX_SOK != status) {
        failLine("jorviDCtrlDeInit", __LINE__);
    }
    return status;
}

/* ------------------------------------------------------------ path cores */

/* The VIP allocator on the VIP scalers and converters (instances 3 and 4)
 * that the HAL open step opened; it opens the parser ports itself and takes
 * back everything when it fails. */
Int32 coreVipResInit(void)
{
    Jcore_VipResInitParams prms;
    for (UInt32 vip = 0u; vip < JCORE_VIP_RES_NUM_VIP; vip++) {
        prms.scHandle[vip] = gJorviHalHandles.ScHandle[3u + vip];
        prms.cscHandle[vip] = gJorviHalHandles.CscHandles[3u + vip];
    }
    const Int32 status = Jcore_vipResInit(&prms);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreVipResDeInit(void)
{
    Jcore_vipResDeInit();
    return TRLX_SOK;
}

/* The VIP path core on the same scalers and converters; the drivers that
 * use it get VipCoreOps. */
Int32 coreVipInit(void)
{
    for (UInt32 vip = 0u; vip < JCORE_VIP_NUM_INIT; vip++) {
        vipInitParams[vip].halHandle[JCORE_VIP_HAL_SC] = gJorviHalHandles.ScHandle[3u + vip];
        vipInitParams[vip].halHandle[JCORE_VIP_HAL_CSC] = gJorviHalHandles.CscHandles[3u + vip];
    }
    const Int32 status = Jcore_vipInit();
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreVipDeInit(void)
{
    return Jcore_vipDeInit(NULL);
}

/* The graphics paths: data, stencil and CLUT channels, data and stencil
 * paths, error event, handles; the module handles come from the HAL open
 * stage. */
Jcore_GrpxInitParams gprxInitParams[JCORE_GRPX_NUM_INST] = {
    {0u, JORVHAL_VPDMA_CHANNEL_GRPX0, JORVHAL_VPDMA_CHANNEL_STENCIL0, JORVHAL_VPDMA_CHANNEL_CLUT0,
     JORVHAL_VPDMA_PATH_GRPX0, JORVHAL_VPDMA_PATH_GRPX0_STENC, JEM_EE_GRPX0, 4u, NULL},
    {1u, JORVHAL_VPDMA_CHANNEL_GRPX1, JORVHAL_VPDMA_CHANNEL_STENCIL1, JORVHAL_VPDMA_CHANNEL_CLUT1,
     JORVHAL_VPDMA_PATH_GRPX1, JORVHAL_VPDMA_PATH_GRPX1_STENC, JEM_EE_GRPX1, 4u, NULL},
    {2u, JORVHAL_VPDMA_CHANNEL_GRPX2, JORVHAL_VPDMA_CHANNEL_STENCIL2, JORVHAL_VPDMA_CHANNEL_CLUT2,
     JORVHAL_VPDMA_PATH_GRPX2, JORVHAL_VPDMA_PATH_GRPX2_STENC, JEM_EE_GRPX2, 4u, NULL},
};

/* A failed core init has taken back what it created. */
Int32 coreGrpxInit(void)
{
    for (UInt32 k = 0u; k < JCORE_GRPX_NUM_INST; k++) {
        gprxInitParams[k].grpxHandle = static_cast<JorvHal_GrpxHandle>(gJorviHalHandles.GrpxHandles[k]);
    }
    const Int32 status = Jcore_grpxInit(JCORE_GRPX_NUM_INST, gprxInitParams);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreGrpxDeInit(void) { return Jcore_grpxDeInit(); }

constexpr JorvHal_VpdmaChannel kNoCh = JORVHAL_VPDMA_CHANNEL_INVALID;

/* The deinterlacer paths; the module handles come from the opened modules
 * at start-up. */
Jcore_DeiInitParams deiInitParams[JCORE_DEI_NUM_INST] = {
    {0u, 4u, FALSE,
     {JORVHAL_VPDMA_CHANNEL_PRI_FLD1_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_FLD1_CHROMA, JORVHAL_VPDMA_CHANNEL_PRI_FLD2_LUMA,
      JORVHAL_VPDMA_CHANNEL_PRI_FLD2_CHROMA, kNoCh, kNoCh, JORVHAL_VPDMA_CHANNEL_PRI_MV0, kNoCh, kNoCh,
      JORVHAL_VPDMA_CHANNEL_PRI_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_CHROMA, kNoCh, kNoCh, kNoCh, kNoCh,
      JORVHAL_VPDMA_CHANNEL_PRI_MV_OUT, kNoCh},
     {}, JORVHAL_VPDMA_PATH_PRI},
    {1u, 4u, FALSE,
     {kNoCh, kNoCh, kNoCh, kNoCh, kNoCh, kNoCh, kNoCh, kNoCh, kNoCh, JORVHAL_VPDMA_CHANNEL_AUX_LUMA,
      JORVHAL_VPDMA_CHANNEL_AUX_CHROMA, kNoCh, kNoCh, kNoCh, kNoCh, kNoCh, kNoCh},
     {}, JORVHAL_VPDMA_PATH_AUX},
};

Int32 coreDeiInit(void)
{
    JorvHal_Handle *pri = deiInitParams[0].halHandle;
    JorvHal_Handle *aux = deiInitParams[1].halHandle;
    pri[JCORE_DEI_CHRUS0_IDX] = gJorviHalHandles.ChrusHandle[0];
    pri[JCORE_DEI_CHRUS1_IDX] = gJorviHalHandles.ChrusHandle[4];
    pri[JCORE_DEI_CHRUS2_IDX] = gJorviHalHandles.ChrusHandle[5];
    pri[JCORE_DEI_DEI_IDX] = gJorviHalHandles.DeiHandle;
    pri[JCORE_DEI_SC_IDX] = gJorviHalHandles.ScHandle[0];
    aux[JCORE_DEI_CHRUS0_IDX] = gJorviHalHandles.ChrusHandle[1];
    aux[JCORE_DEI_SC_IDX] = gJorviHalHandles.ScHandle[1];
    const Int32 status = Jcore_deiInit(JCORE_DEI_NUM_INST, deiInitParams);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreDeiDeInit(void) { return Jcore_deiDeInit(); }

/* The bypass paths: instance id, handles, VPDMA channel and path. */
constexpr Jcore_BpInitParams bpInitParams[JCORE_BP_NUM_INST] = {
    {0u, 4u, JORVHAL_VPDMA_CHANNEL_BP0, JORVHAL_VPDMA_PATH_BP0},
    {1u, 4u, JORVHAL_VPDMA_CHANNEL_BP1, JORVHAL_VPDMA_PATH_BP1},
};

/* A failed core init has taken back what it created. */
Int32 coreBpInit(void)
{
    const Int32 status = Jcore_bpInit(JCORE_BP_NUM_INST, bpInitParams);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreBpDeInit(void) { return Jcore_bpDeInit(); }

/* The secondary paths; the chroma up-samplers come from the opened modules. */
Jcore_SecInitParams secInitParams[JCORE_SEC_NUM_INST] = {
    {0u, {JORVHAL_VPDMA_CHANNEL_SEC0_LUMA, JORVHAL_VPDMA_CHANNEL_SEC0_CHROMA}, 4u, NULL, JORVHAL_JORV_CLKC_SEC0,
     JORVHAL_VPDMA_PATH_SEC0},
    {1u, {JORVHAL_VPDMA_CHANNEL_SEC1_LUMA, JORVHAL_VPDMA_CHANNEL_SEC1_CHROMA}, 4u, NULL, JORVHAL_JORV_CLKC_SEC1,
     JORVHAL_VPDMA_PATH_SEC1},
};

Int32 coreSecInit(void)
{
    secInitParams[0].chrusHandle = gJorviHalHandles.ChrusHandle[2];
    secInitParams[1].chrusHandle = gJorviHalHandles.ChrusHandle[3];
    const Int32 status = Jcore_secInit(JCORE_SEC_NUM_INST, secInitParams);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreSecDeInit(void) { return Jcore_secDeInit(); }

/* The deinterlacer write-back paths. */
constexpr Jcore_DwpInitParams dwpInitParams[JCORE_DWP_NUM_INST] = {
    {0u, 4u, JORVHAL_VPDMA_CHANNEL_WB0},
    {1u, 4u, JORVHAL_VPDMA_CHANNEL_WB1},
};

Int32 coreDwpInit(void)
{
    const Int32 status = Jcore_dwpInit(JCORE_DWP_NUM_INST, dwpInitParams);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreDwpDeInit(void) { return Jcore_dwpDeInit(); }

/* The scaler write-back path behind SC5. */
Jcore_SwpInitParams swpInitParams[JCORE_SWP_NUM_INST] = {
    {0u, JORVHAL_VPDMA_CHANNEL_WB2, 4u, NULL},
};

Int32 coreSwpInit(void)
{
    swpInitParams[0].scHandle = gJorviHalHandles.ScHandle[2];
    const Int32 status = Jcore_swpInit(JCORE_SWP_NUM_INST, swpInitParams);
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_CORE], __LINE__);
    }
    return status;
}

Int32 coreSwpDeInit(void) { return Jcore_swpDeInit(); }

/* ---------------------------------------------------------------- drivers */

/* The video display driver on the bypass, secondary and deinterlacer
 * cores; their tables are written into its instance rows first. */
Int32 ddrvInit(void)
{
    displayDrvInitPrms[0].coreOps = &JcoreBpCoreOps;
    displayDrvInitPrms[1].coreOps = &JcoreBpCoreOps;
    displayDrvInitPrms[2].coreOps = &SecCoreOps;
    displayDrvInitPrms[3].coreOps = &DeiCoreOps;
    const Int32 status = JorvDdrv_init();
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_DRIVER], __LINE__);
    }
    return status;
}

Int32 ddrvDeInit(void)
{
    const Int32 status = JorvDdrv_deInit();
    if (TRLX_SOK != status) {
        failLine("jorviDriverDeInit", __LINE__);
    }
    return status;
}

/* The graphics display driver on the three graphics cores, the last
 * driver; the core table is written into its plane rows first. */
Int32 grpxDdrvInit(void)
{
    for (JorvDdrv_GrpxInitParams &p : grpxDispInitParams) {
        p.coreOps = &GrpxCoreOps;
    }
    const Int32 status = JorvDdrv_grpxInit();
    if (TRLX_SOK != status) {
        failBoth(kGroupInitName[JORVI_GROUP_DRIVER], __LINE__);
    }
    return status;
}

Int32 grpxDdrvDeInit(void)
{
    const Int32 status = JorvDdrv_grpxDeInit();
    if (TRLX_SOK != status) {
        failLine("jorviDriverDeInit", __LINE__);
    }
    return status;
}

/* ------------------------------------------------------------ the table */

constexpr UInt32 F_NR = JORVI_STAGE_DEINIT_NOT_IN_RESULT;
constexpr UInt32 F_EG = JORVI_STAGE_DEINIT_ENDS_GROUP;
constexpr UInt32 F_DA = JORVI_STAGE_DOWN_AFTER_DEINIT;

} // namespace

constexpr Jorvi_Stage gJorviStages[JORVI_STAGE_MAX] = {
    {"JorvUtils_init", "JorvUtils_deInit", JORVI_GROUP_UTILS, utilsInit, utilsDeInit, 0u},

    {"JorvHal_jorvInit", "-", JORVI_GROUP_HAL, halJorvInit, NULL, 0u},
    {"JorvHal_jorvClkcModuleEnableAll", "-", JORVI_GROUP_HAL, halClkcInit, NULL, 0u},
    {"JorvHal_vpdmaInit", "JorvHal_mosaicDeInit", JORVI_GROUP_HAL, halVpdmaInit, halMosaicDeInit, F_DA},
    {"JorvHal_chrusInit", "-", JORVI_GROUP_HAL, halChrusInit, NULL, 0u},
    {"JorvHal_cigInit", "-", JORVI_GROUP_HAL, halCigInit, NULL, 0u},
    {"JorvHal_compInit", "-", JORVI_GROUP_HAL, halCompInit, NULL, 0u},
    {"JorvHal_cscInit", "-", JORVI_GROUP_HAL, halCscInit, NULL, 0u},
    {"JorvHal_deiInit", "-", JORVI_GROUP_HAL, halDeiInit, NULL, 0u},
    {"JorvHal_hdvencInit", "-", JORVI_GROUP_HAL, halHdvencInit, NULL, 0u},
    {"JorvHal_nfInit", "-", JORVI_GROUP_HAL, halNfInit, NULL, 0u},
    {"JorvHal_scInit", "JorvHal_scDeInit", JORVI_GROUP_HAL, halScInit, halScDeInit, F_EG},
    {"JorvHal_sdvencInit", "-", JORVI_GROUP_HAL, halSdvencInit, NULL, 0u},
    {"JorvHal_vcompInit", "-", JORVI_GROUP_HAL, halVcompInit, NULL, 0u},
    {"JorvHal_vipInit", "-", JORVI_GROUP_HAL, halVipInit, NULL, 0u},
    {"JorvHal_grpxInit", "JorvHal_grpxDeInit", JORVI_GROUP_HAL, halGrpxInit, halGrpxDeInit, 0u},

    {"Jrm_init", "Jrm_deInit", JORVI_GROUP_COMMON, jrmInit, jrmDeInit, F_DA},
    {"Jem_init", "Jem_deInit", JORVI_GROUP_COMMON, jemInit, jemDeInit, 0u},
    {"JorvDlm_init", "JorvDlm_deInit", JORVI_GROUP_COMMON, dlmInit, dlmDeInit, F_EG},
    {"Mlm_init", "Mlm_deInit", JORVI_GROUP_COMMON, mlmInit, mlmDeInit, F_NR},
    {"JorvMdrv_reqInit", "JorvMdrv_reqDeInit", JORVI_GROUP_COMMON, m2mReqInit, m2mReqDeInit, F_NR},

    {"jorviHalOpen", "jorviHalClose", JORVI_GROUP_DCTRL, halOpenInit, halOpenDeInit, F_DA},
    {"Dc_init", "Dc_deInit", JORVI_GROUP_DCTRL, dctrlInit, dctrlDeInit, F_EG},

    {"Jcore_vipResInit", "Jcore_vipResDeInit", JORVI_GROUP_CORE, coreVipResInit, coreVipResDeInit, F_NR},
    {"Jcore_deiInit", "Jcore_deiDeInit", JORVI_GROUP_CORE, coreDeiInit, coreDeiDeInit, 0u},
    {"Jcore_dwpInit", "Jcore_dwpDeInit", JORVI_GROUP_CORE, coreDwpInit, coreDwpDeInit, F_NR},
    {"Jcore_vipInit", "Jcore_vipDeInit", JORVI_GROUP_CORE, coreVipInit, coreVipDeInit, 0u},
    {"Jcore_bpInit", "Jcore_bpDeInit", JORVI_GROUP_CORE, coreBpInit, coreBpDeInit, 0u},
    {"Jcore_secInit", "Jcore_secDeInit", JORVI_GROUP_CORE, coreSecInit, coreSecDeInit, 0u},
    {"Jcore_swpInit", "Jcore_swpDeInit", JORVI_GROUP_CORE, coreSwpInit, coreSwpDeInit, 0u},
    {"Jcore_grpxInit", "Jcore_grpxDeInit", JORVI_GROUP_CORE, coreGrpxInit, coreGrpxDeInit, 0u},

    {"JorvDdrv_init", "JorvDdrv_deInit", JORVI_GROUP_DRIVER, ddrvInit, ddrvDeInit, 0u},
    {"JorvMdrv_scInit", "JorvMdrv_scDeInit", JORVI_GROUP_DRIVER, mdrvScInit, mdrvScDeInit, 0u},
    {"JorvMdrv_deiInit", "JorvMdrv_deiDeInit", JORVI_GROUP_DRIVER, m2mDeiInit, m2mDeiDeInit, 0u},
    {"Jorv_captInit", "Jorv_captDeInit", JORVI_GROUP_DRIVER, captInit, captDeInit, F_NR},
    {"Jorv_nsfInit", "Jorv_nsfDeInit", JORVI_GROUP_DRIVER, nsfInit, nsfDeInit, F_NR},
    {"JorvDdrv_grpxInit", "JorvDdrv_grpxDeInit", JORVI_GROUP_DRIVER, grpxDdrvInit, grpxDdrvDeInit, 0u},
};

/* Drivers in their initialisation order; the cores, the allocator last;
 * the display controller, then its handles; the managers in reverse; the
 * hardware modules (scaler, graphics, window splitter first, the modules
 * that hold nothing after them); the utilities. */
constexpr UInt8 gJorviDeInitOrder[JORVI_STAGE_MAX] = {
    JORVI_STAGE_DRV_DISPLAY, JORVI_STAGE_DRV_M2M_SC, JORVI_STAGE_DRV_M2M_DEI, JORVI_STAGE_DRV_CAPTURE,
    JORVI_STAGE_DRV_NSF, JORVI_STAGE_DRV_GRPX_DISPLAY,

    JORVI_STAGE_CORE_DEI, JORVI_STAGE_CORE_DWP, JORVI_STAGE_CORE_VIP, JORVI_STAGE_CORE_BP, JORVI_STAGE_CORE_SEC,
    JORVI_STAGE_CORE_SWP, JORVI_STAGE_CORE_GRPX, JORVI_STAGE_CORE_VIPRES,

    JORVI_STAGE_DCTRL, JORVI_STAGE_HAL_OPEN,

    JORVI_STAGE_M2M_REQ, JORVI_STAGE_MLM, JORVI_STAGE_DLM, JORVI_STAGE_JEM, JORVI_STAGE_JRM,

    JORVI_STAGE_HAL_SC, JORVI_STAGE_HAL_GRPX, JORVI_STAGE_HAL_VPDMA, JORVI_STAGE_HAL_VIP, JORVI_STAGE_HAL_VCOMP,
    JORVI_STAGE_HAL_SDVENC, JORVI_STAGE_HAL_NF, JORVI_STAGE_HAL_HDVENC, JORVI_STAGE_HAL_DEI, JORVI_STAGE_HAL_CSC,
    JORVI_STAGE_HAL_COMP, JORVI_STAGE_HAL_CIG, JORVI_STAGE_HAL_CHRUS, JORVI_STAGE_HAL_CLKC, JORVI_STAGE_HAL_JORV,

    JORVI_STAGE_UTILS,
};

namespace {

constexpr bool deInitOrderIsComplete()
{
    for (UInt32 id = 0u; id < JORVI_STAGE_MAX; id++) {
        UInt32 seen = 0u;
        for (UInt32 k = 0u; k < JORVI_STAGE_MAX; k++) {
            seen += (gJorviDeInitOrder[k] == id) ? 1u : 0u;
        }
        if (1u != seen) {
            return false;
        }
    }
    return true;
}
static_assert(deInitOrderIsComplete(), "every stage is taken down exactly once");

void trace(UInt32 stage, Jorvi_Op op, Int32 status)
{
    Jorvi_TraceEntry &e = gJorviObj.trace[gJorviObj.numTrace % JORVI_TRACE_DEPTH];
    e.stage = static_cast<UInt8>(stage);
    e.op = static_cast<UInt8>(op);
    e.status = status;
    gJorviObj.numTrace++;
}

/* Brings up, in table order, the group's stages that are down; the first
 * failure ends the group. */
Int32 runGroupInit(Jorvi_Group group)
{
    for (UInt32 id = 0u; id < JORVI_STAGE_MAX; id++) {
        const Jorvi_Stage &stage = gJorviStages[id];
        if ((static_cast<UInt32>(group) != stage.group) || gJorviObj.stageUp[id]) {
            continue;
        }
        const Int32 status = stage.init();
        trace(id, JORVI_OP_INIT, status);
        if (TRLX_SOK != status) {
            return status;
        }
        gJorviObj.stageUp[id] = TRUE;
    }
    return TRLX_SOK;
}

/* Takes down, in the de-initialisation order, the group's stages that are
 * up; the statuses combined by OR. */
Int32 runGroupDeInit(Jorvi_Group group)
{
    Int32 result = TRLX_SOK;
    for (UInt32 k = 0u; k < JORVI_STAGE_MAX; k++) {
        const UInt32 id = gJorviDeInitOrder[k];
        const Jorvi_Stage &stage = gJorviStages[id];
        if ((static_cast<UInt32>(group) != stage.group) || !gJorviObj.stageUp[id]) {
            continue;
        }
        const Int32 status = (NULL != stage.deInit) ? stage.deInit() : TRLX_SOK;
        trace(id, JORVI_OP_DEINIT, status);
        if ((TRLX_SOK == status) || (0u != (stage.flags & JORVI_STAGE_DOWN_AFTER_DEINIT))) {
            gJorviObj.stageUp[id] = FALSE;
        }
        if (TRLX_SOK != status) {
            if (0u == (stage.flags & JORVI_STAGE_DEINIT_NOT_IN_RESULT)) {
                result |= status;
            }
            if (0u != (stage.flags & JORVI_STAGE_DEINIT_ENDS_GROUP)) {
                break;
            }
        }
    }
    return result;
}

Int32 utilsGroupInit(void) { return runGroupInit(JORVI_GROUP_UTILS); }
Int32 utilsGroupDeInit(void) { return runGroupDeInit(JORVI_GROUP_UTILS); }

} // namespace

/* ------------------------------------------------------ HAL open / close */

Int32 jorviHalOpen(void)
{
    for (UInt32 k = 0u; k < kNumHalOpenSteps; k++) {
        const HalOpenStep &step = kHalOpenSteps[k];
        if (NULL == step.slot) {
            Jorv_platformZERBSetSdVencCtrl();
            continue;
        }
        if (NULL == step.open) {
            continue;
        }
        *step.slot = step.open();
        if (NULL == *step.slot) {
            if (step.slot == &gJorviHalHandles.VcompHandle) {
                Jorv_printf("%s (%d):", "jorviHalOpen", static_cast<int>(step.line));
            }
            failLine("jorviHalOpen", step.line);
            return TRLX_EFAIL;
        }
    }
    return TRLX_SOK;
}

Int32 jorviHalClose(void)
{
    Int32 firstFailure = TRLX_SOK;
    for (UInt32 k = 0u; k < kNumHalCloseSteps; k++) {
        const HalCloseStep &step = kHalCloseSteps[k];
        if ((NULL == step.close) || (NULL == *step.slot)) {
            continue;
        }
        const Int32 status = step.close(*step.slot);
        if ((TRLX_SOK == status) || step.alwaysEmpty) {
            *step.slot = NULL;
        }
        if (TRLX_SOK != status) {
            if (!step.alwaysEmpty) {
                if (step.isVcomp) {
                    Jorv_printf("%s (%d):", "jorviHalClose", static_cast<int>(step.line));
                }
                failLine("jorviHalClose", step.line);
            }
            if (TRLX_SOK == firstFailure) {
                firstFailure = status;
            }
        }
    }
    return firstFailure;
}

/* ------------------------------------------------------------ sequences */

Int32 jorviHalInit(void) { return runGroupInit(JORVI_GROUP_HAL); }
Int32 jorviCommonInit(void) { return runGroupInit(JORVI_GROUP_COMMON); }
Int32 jorviDCtrlInit(void) { return runGroupInit(JORVI_GROUP_DCTRL); }
Int32 jorviCoreInit(void) { return runGroupInit(JORVI_GROUP_CORE); }
Int32 jorviDriverInit(void) { return runGroupInit(JORVI_GROUP_DRIVER); }

Int32 jorviDriverDeInit(void) { return runGroupDeInit(JORVI_GROUP_DRIVER); }
Int32 jorviCoreDeInit(void) { return runGroupDeInit(JORVI_GROUP_CORE); }
Int32 jorviDCtrlDeInit(void) { return runGroupDeInit(JORVI_GROUP_DCTRL); }
Int32 jorviCommonDeInit(void) { return runGroupDeInit(JORVI_GROUP_COMMON); }
Int32 jorviHalDeInit(void) { return runGroupDeInit(JORVI_GROUP_HAL); }

Int32 Jorv_init(Ptr arg)
{
    (void)arg;
    typedef Int32 (*GroupInit)(void);
    static constexpr GroupInit kSequence[] = {
        utilsGroupInit,
        jorviHalInit,
        jorviCommonInit,
        jorviDCtrlInit,
        jorviCoreInit,
        jorviDriverInit,
    };
    for (const GroupInit step : kSequence) {
        const Int32 status = step();
        if (TRLX_SOK != status) {
            return status;
        }
    }
    return TRLX_SOK;
}

Int32 Jorv_deInit(Ptr arg)
{
    (void)arg;
    /* Every group runs whatever the earlier ones returned. */
    Int32 result = jorviDriverDeInit();
    result |= jorviCoreDeInit();
    result |= jorviDCtrlDeInit();
    result |= jorviCommonDeInit();
    result |= jorviHalDeInit();
    result |= utilsGroupDeInit();
    return result;
}
