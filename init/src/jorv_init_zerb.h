/*
 * Subsystem initialisation of this chip: the ordered stage table behind
 * Jorv_init / Jorv_deInit, the instance tables of the modules that do not
 * publish their own, and the HAL handle slots the later stages hand to the
 * display controller and the path cores.
 *
 * Every stage knows whether it is up. Jorv_init brings up, in table order,
 * only the stages that are down and stops at the first failure, so a
 * retry continues where the failure was and nothing is created twice.
 * Jorv_deInit takes down, in its own fixed order, exactly the stages that
 * are up.
 */
#ifndef JORV_INIT_ZERB_H
#define JORV_INIT_ZERB_H

#include <stddef.h>

#include "drvmgr/src/trlx_init.h"
#include "hal/types/jorvhal.h"
#include "tarnos/tarnos_std.h"

/* The sequence the driver manager runs (TRLX_init / TRLX_deInit): the
 * firmware start-up installs these two as its Jorv_SubsystemOps. */
Int32 Jorv_init(Ptr arg);
Int32 Jorv_deInit(Ptr arg);

/* The groups, named as in the messages ("%s: Error @ line %d\n"). */
typedef enum {
    JORVI_GROUP_UTILS = 0,   /* "Jorv_init" */
    JORVI_GROUP_HAL = 1,     /* "jorviHalInit" / "jorviHalDeInit" */
    JORVI_GROUP_COMMON = 2,  /* "jorviCommonInit" / "jorviCommonDeInit" */
    JORVI_GROUP_DCTRL = 3,   /* "jorviDCtrlInit" / "jorviDCtrlDeInit" */
    JORVI_GROUP_CORE = 4,    /* "jorviCoreInit" / "jorviCoreDeInit" */
    JORVI_GROUP_DRIVER = 5,  /* "jorviDriverInit" / "jorviDriverDeInit" */
    JORVI_GROUP_MAX = 6
} Jorvi_Group;

/* Stage ids = positions in the table = initialisation order. */
typedef enum {
    JORVI_STAGE_UTILS = 0,
    /* hardware modules */
    JORVI_STAGE_HAL_JORV,
    JORVI_STAGE_HAL_CLKC,
    JORVI_STAGE_HAL_VPDMA,
    JORVI_STAGE_HAL_CHRUS,
    JORVI_STAGE_HAL_CIG,
    JORVI_STAGE_HAL_COMP,
    JORVI_STAGE_HAL_CSC,
    JORVI_STAGE_HAL_DEI,
    JORVI_STAGE_HAL_HDVENC,
    JORVI_STAGE_HAL_NF,
    JORVI_STAGE_HAL_SC,
    JORVI_STAGE_HAL_SDVENC,
    JORVI_STAGE_HAL_VCOMP,
    JORVI_STAGE_HAL_VIP,
    JORVI_STAGE_HAL_GRPX,
    /* shared managers */
    JORVI_STAGE_JRM,
    JORVI_STAGE_JEM,
    JORVI_STAGE_DLM,
    JORVI_STAGE_MLM,
    JORVI_STAGE_M2M_REQ,
    /* display controller */
    JORVI_STAGE_HAL_OPEN,
    JORVI_STAGE_DCTRL,
    /* path cores */
    JORVI_STAGE_CORE_VIPRES,
    JORVI_STAGE_CORE_DEI,
    JORVI_STAGE_CORE_DWP,
    JORVI_STAGE_CORE_VIP,
    JORVI_STAGE_CORE_BP,
    JORVI_STAGE_CORE_SEC,
    JORVI_STAGE_CORE_SWP,
    JORVI_STAGE_CORE_GRPX,
    /* drivers, in registration order */
    JORVI_STAGE_DRV_DISPLAY,
    JORVI_STAGE_DRV_M2M_SC,
    JORVI_STAGE_DRV_M2M_DEI,
    JORVI_STAGE_DRV_CAPTURE,
    JORVI_STAGE_DRV_NSF,
    JORVI_STAGE_DRV_GRPX_DISPLAY,
    JORVI_STAGE_MAX
} Jorvi_StageId;

/* Stage flags. */
enum : UInt32 {
    /* The de-init's status does not enter Jorv_deInit's result. */
    JORVI_STAGE_DEINIT_NOT_IN_RESULT = 0x2u,
    /* A failed de-init leaves the rest of its group up. */
    JORVI_STAGE_DEINIT_ENDS_GROUP = 0x4u,
    /* Down after its de-init whatever that returned (it releases all the
     * same); otherwise a failed de-init leaves the stage up. */
    JORVI_STAGE_DOWN_AFTER_DEINIT = 0x8u
};

typedef Int32 (*Jorvi_StageFxn)(void);

/* One stage. Its up flag is Jorvi_Obj.stageUp[id]. */
typedef struct {
    const Char *name;         /* the initialisation it runs */
    const Char *deInitName;   /* the de-initialisation it runs ("-": none) */
    UInt32 group;             /* Jorvi_Group */
    Jorvi_StageFxn init;
    Jorvi_StageFxn deInit;    /* NULL: nothing to release */
    UInt32 flags;
} Jorvi_Stage;

extern const Jorvi_Stage gJorviStages[JORVI_STAGE_MAX];
/* The de-initialisation order (every stage id once). */
extern const UInt8 gJorviDeInitOrder[JORVI_STAGE_MAX];

/* What ran, in order (diagnostics; read by the tests). */
enum { JORVI_TRACE_DEPTH = 256 };
typedef enum { JORVI_OP_INIT = 0, JORVI_OP_DEINIT = 1 } Jorvi_Op;
typedef struct {
    UInt8 stage;   /* Jorvi_StageId */
    UInt8 op;      /* Jorvi_Op */
    Int32 status;
} Jorvi_TraceEntry;

typedef struct {
    Bool stageUp[JORVI_STAGE_MAX];
    UInt32 numTrace;              /* entries written since load (wraps the ring) */
    Jorvi_TraceEntry trace[JORVI_TRACE_DEPTH];
} Jorvi_Obj;

extern Jorvi_Obj gJorviObj;

/* HAL handle slots: filled by the HAL open stage, emptied by the HAL close. */
enum {
    JORVI_NUM_HDVENC = 2,   /* HDMI, DVO2 */
    JORVI_NUM_GRPX = 3,
    JORVI_NUM_SC = 5,
    JORVI_NUM_CSC = 6,
    JORVI_NUM_CHRUS = 6
};
typedef struct {
    JorvHal_Handle VcompHandle;
    JorvHal_Handle CompHandle;
    JorvHal_Handle CigHandle;
    JorvHal_Handle DeiHandle;
    JorvHal_Handle SdVencHandle;
    JorvHal_Handle HdVencHandles[JORVI_NUM_HDVENC];
    JorvHal_Handle GrpxHandles[JORVI_NUM_GRPX];
    JorvHal_Handle ScHandle[JORVI_NUM_SC];
    JorvHal_Handle CscHandles[JORVI_NUM_CSC];
    JorvHal_Handle ChrusHandle[JORVI_NUM_CHRUS];
} Jorvi_HalHandles;

extern Jorvi_HalHandles gJorviHalHandles;

/* The stage functions of the two sequences (each runs its group's stages
 * that are down / up). Jorv_init / Jorv_deInit call them in order. */
Int32 jorviHalInit(void);
Int32 jorviCommonInit(void);
Int32 jorviDCtrlInit(void);
Int32 jorviCoreInit(void);
Int32 jorviDriverInit(void);
Int32 jorviDriverDeInit(void);
Int32 jorviCoreDeInit(void);
Int32 jorviDCtrlDeInit(void);
Int32 jorviCommonDeInit(void);
Int32 jorviHalDeInit(void);

/* Opens every HAL module instance into its slot, in the fixed order
 * (TRLX_EFAIL at the first open that yields none; the handles opened stay
 * in their slots for jorviHalClose). */
Int32 jorviHalOpen(void);
/* Closes every slot that holds a handle; the first failure's status. */
Int32 jorviHalClose(void);

#endif
