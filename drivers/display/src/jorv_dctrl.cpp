/*
 * Display controller (driver id 0): initialisation and de-initialisation,
 * create, delete and the blender error callback.
 */
#include <initializer_list>

#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "common/src/jorv_hostMem.h"
#include "hal/src/jorvhal_comp.h"

#define DC_LOC() Jorv_printf("%s @ Line %d: ", "drivers/display/src/jorv_dctrl", __LINE__)
#define DC_INT_LOC() Jorv_printf("%s @ Line %d: ", "drivers/display/src/jorv_dctrlIntPriv", __LINE__)


const TRLX_DrvOps DCtrlOps = {
    JORV_DRVID_DCTRL, Jorv_dcCreate, Jorv_dcDelete, Jorv_dcControl, NULL, NULL, NULL, NULL,
};

namespace {

struct MemBlock {
    Ptr *ptr;
    UInt32 size;
    Bool zeroed;
};

const MemBlock kMemBlocks[] = {
    {&gDcShOvlyMem, DC_SH_OVLY_MEM_SIZE, TRUE},       {&gDcNonShOvlyMem, DC_NONSH_OVLY_MEM_SIZE, TRUE},
    {&gDcDescMem, DC_DESC_MEM_SIZE, FALSE},           {&gDcRtCfgOvlyMem, DC_RT_CFG_OVLY_MEM_SIZE, TRUE},
    {&gDcRtCfgDescMem, DC_RT_CFG_DESC_MEM_SIZE, FALSE},
};

void freeBlocks(void)
{
    for (const MemBlock &b : kMemBlocks) {
        if (NULL != *b.ptr) {
            (void)JorvUtils_freeDescMem(*b.ptr, b.size);
            *b.ptr = NULL;
        }
    }
}

Bool allocBlocks(void)
{
    for (const MemBlock &b : kMemBlocks) {
        *b.ptr = NULL;
    }
    for (const MemBlock &b : kMemBlocks) {
        *b.ptr = JorvUtils_allocDescMem(b.size, JORVUTILS_DESC_MEM_ALIGN);
        if (NULL == *b.ptr) {
            freeBlocks();
            return FALSE;
        }
        if (b.zeroed) {
            (void)JorvUtils_memset(*b.ptr, 0u, b.size);
        }
    }
    return TRUE;
}

Semaphore_Handle binarySem(void)
{
    Semaphore_Params p;
    Semaphore_Params_init(&p);
    p.mode = Semaphore_Mode_BINARY;
    return Semaphore_create(1, &p);
}

void unregisterClient(JorvDlm_Handle *h)
{
    if (NULL == *h) {
        return;
    }
    if (TRUE == (*h)->state.isDescMemSet) {
        (void)JorvDlm_clrDescMem(*h);
    }
    (void)JorvDlm_unRegister(*h);
    *h = NULL;
}

/* Everything Dc_init may have set up, taken back; safe on any partial state. */
void releaseAll(void)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    if (NULL != dc.vemHandle) {
        (void)Jem_unRegister(dc.vemHandle);
        dc.vemHandle = NULL;
    }
    for (JorvDlm_Handle &h : dc.rtDlmHandle) {
        unregisterClient(&h);
    }
    unregisterClient(&dc.dlmClientCtrlHandle);
    freeBlocks();
    JorvDlm_setIsrWaitSem(NULL);
    if (NULL != dc.isrWaitSem) {
        Semaphore_delete(&dc.isrWaitSem);
        dc.isrWaitSem = NULL;
    }
    if (NULL != dc.sem) {
        Semaphore_delete(&dc.sem);
        dc.sem = NULL;
    }
}

/* The create arguments, copied once from host memory with every nested
 * record they point to; no host pointer survives the copy. */
struct CreateCopy {
    Jorv_DcCreateConfig cfg;
    Jorv_DcVcompConfig vcomp;
    Jorv_DcCigMainConfig cigMain;
    Jorv_DcCigPipConfig cigPip;
    Jorv_DcCompConfig comp;
    Jorv_CscConfig csc[3];
    Jorv_CscCoeff coeff[3];
};

template <typename T> Bool copyNested(T *const &hostPtr, T *local)
{
    if (!Jorv_hostOptPtrIsValid(hostPtr, sizeof(T))) {
        return FALSE;
    }
    if (NULL != hostPtr) {
        (void)JorvUtils_memcpy(local, hostPtr, sizeof(T));
    }
    return TRUE;
}

Bool copyCreateArgs(const Jorv_DcCreateConfig *host, CreateCopy *c)
{
    (void)JorvUtils_memcpy(&c->cfg, host, sizeof(c->cfg));
    Jorv_CscConfig *const cscPtr[3] = {c->cfg.sdCscConfig, c->cfg.hdcompCscConfig, c->cfg.vcompCscConfig};
    Bool ok = copyNested(c->cfg.vcompConfig, &c->vcomp) && copyNested(c->cfg.cigMainConfig, &c->cigMain) &&
              copyNested(c->cfg.cigPipConfig, &c->cigPip) && copyNested(c->cfg.compConfig, &c->comp);
    /* Records that are accepted and not applied are still checked. */
    ok = ok && Jorv_hostOptPtrIsValid(c->cfg.edeConfig, sizeof(UInt32));
    ok = ok && Jorv_hostOptPtrIsValid(c->cfg.cprocConfig, sizeof(UInt32));
    for (UInt32 k = 0u; ok && (k < 3u); k++) {
        ok = copyNested(cscPtr[k], &c->csc[k]) &&
             ((NULL == cscPtr[k]) || copyNested(c->csc[k].coeff, &c->coeff[k]));
    }
    if (!ok) {
        return FALSE;
    }
    /* The applied record points at the copies. */
    c->cfg.vcompConfig = (NULL != c->cfg.vcompConfig) ? &c->vcomp : NULL;
    c->cfg.cigMainConfig = (NULL != c->cfg.cigMainConfig) ? &c->cigMain : NULL;
    c->cfg.cigPipConfig = (NULL != c->cfg.cigPipConfig) ? &c->cigPip : NULL;
    c->cfg.compConfig = (NULL != c->cfg.compConfig) ? &c->comp : NULL;
    return TRUE;
}

/* A CSC setting with its coefficients moved into the controller object. */
void keepCsc(const Jorv_CscConfig *hostCfg, const Jorv_CscConfig &copy, const Jorv_CscCoeff &coeff,
             Jorv_CscConfig *dst, Jorv_CscCoeff *dstCoeff)
{
    if (NULL == hostCfg) {
        return;
    }
    *dst = copy;
    if (NULL != copy.coeff) {
        *dstCoeff = coeff;
        dst->coeff = dstCoeff;
    }
}

} // namespace

/* ------------------------------------------------------------- init */

Int32 Dc_init(const Dc_InitParams *initParams)
{
    JORV_assert(NULL != initParams);
    if (NULL == initParams) {
        return TRLX_EBADARGS;
    }
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    (void)JorvUtils_memset(&dc, 0u, sizeof(dc));
    dc.initParams = *initParams;
    dcResetResources();

    for (Dc_InputNodeInfo &in : DcInputNode) {
        in.node->parent = &in;
        in.dcCtrlInfo = &dc;
    }
    static constexpr UInt32 kVencSlot[DC_NUM_OUTPUT_NODES] = {DC_HAL_HDMI_VENC, DC_HAL_DVO2_VENC, DC_HAL_SD_VENC};
    for (UInt32 k = 0u; k < DC_NUM_OUTPUT_NODES; k++) {
        DcOutputNode[k].node->parent = &DcOutputNode[k];
        DcOutputNode[k].vencHandle = dc.initParams.halHandle[kVencSlot[k]];
    }

    Int32 status = TRLX_SOK;
    dc.isrWaitSem = binarySem();
    if (NULL == dc.isrWaitSem) {
        DC_LOC();
        Jorv_printf("%s: semCreate failed for isrsemwait", "Dc_init");
        status = TRLX_EALLOC;
    } else {
        (void)Semaphore_pend(dc.isrWaitSem, TARNOS_WAIT_FOREVER);
    }
    if (TRLX_SOK == status) {
        dc.sem = binarySem();
        if (NULL == dc.sem) {
            DC_LOC();
            Jorv_printf("%s: semCreate failed for sem", "Dc_init");
            status = TRLX_EALLOC;
        }
    }
    if (TRLX_SOK == status) {
        for (Jorv_CscConfig *c : {&dc.sdCscConfig, &dc.hdcompCscConfig, &dc.vcompCscConfig}) {
            c->bypass = 0u;
            c->mode = JORV_CSC_MODE_SDTV_GRAPHICS_Y2R;
            c->coeff = NULL;
        }
        /* Programmed whatever is recorded: the hardware layer's own
         * initialisation has put its value into CLKC_VENC_CLKSEL. */
        status = dcProgramVencClkSrc(&DcOutputNode[0], JORV_DC_CLKSRC_VENCD_DIV2);
        status |= dcProgramVencClkSrc(&DcOutputNode[1], JORV_DC_CLKSRC_VENCD_DIV2);
    }
    if (TRLX_SOK == status) {
        if (!allocBlocks()) {
            DC_INT_LOC();
            Jorv_printf("Could not allocate descrioptor!\n");
            status = TRLX_EALLOC;
        }
    }
    if (TRLX_SOK == status) {
        dc.dlmClientCtrlHandle = JorvDlm_register(DLM_CT_DCTRL_MUX, FALSE, dcDlmClientCallBack, &dc);
        if (NULL == dc.dlmClientCtrlHandle) {
            DC_INT_LOC();
            Jorv_printf("%s: DLM Registration Failed", "dcCreateConfigOverlay");
            status = TRLX_EFAIL;
        }
        status |= dcCreateRtConfigOverlay();
    }
    if (TRLX_SOK == status) {
        const UInt32 event = JEM_EE_COMP;
        dc.vemHandle = Jem_register(JEM_EG_ERROR, &event, 1u, JEM_PRIORITY0, dcCompErrCallback, NULL);
        if (NULL == dc.vemHandle) {
            DC_LOC();
            Jorv_printf("%s: Cannot register error callback for COMP", "Dc_init");
            status = TRLX_EALLOC;
        }
    }
    if (TRLX_SOK == status) {
        dcCreateNodeTable();
        dc.predefConfig = DcPreDefConfig;
        JorvDlm_setIsrWaitSem(dc.isrWaitSem);
        status = TRLX_registerDriver(&DCtrlOps);
        dc.isRegistered = (TRLX_SOK == status) ? TRUE : FALSE;
    }
    if (TRLX_SOK != status) {
        releaseAll();
    }
    return status;
}

Int32 Dc_deInit(Ptr arg)
{
    (void)arg;
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    /* A channel still open keeps using the semaphores and memory: nothing is
     * taken down under it. */
    if (0u != dc.openCnt) {
        Jorv_printf("Driver in use!!\n");
        return TRLX_EDEVICE_INUSE;
    }
    releaseAll();
    for (JorvHal_Handle &h : dc.initParams.halHandle) {
        h = NULL;
    }
    dc.predefConfig = NULL;
    Int32 status = TRLX_unregisterDriver(&DCtrlOps);
    if (TRLX_SOK == status) {
        dc.isRegistered = FALSE;
    }
    return status;
}

/* ------------------------------------------------------- create, delete */

Tdrv_Handle Jorv_dcCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                          const TRLX_DrvCbParams *cbParams)
{
    (void)drvId;
    (void)instanceId;
    (void)cbParams;
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    if (NULL == createStatusArgs) {
        DC_LOC();
        Jorv_printf("%s: BADARGS: NULL pointer", "Jorv_dcCreate");
        return NULL;
    }
    Int32 status = TRLX_SOK;
    if (NULL != createArgs) {
        static CreateCopy copy;   /* under sem; kept off the command task's stack */
        (void)JorvUtils_memset(&copy, 0u, sizeof(copy));
        const Jorv_DcCreateConfig *host = static_cast<const Jorv_DcCreateConfig *>(createArgs);
        if (!copyCreateArgs(host, &copy)) {
            Jorv_printf("EBADARGS: display controller create record points outside host memory\n");
            status = TRLX_EBADARGS;
        }
        if (TRLX_SOK == status) {
            status = dcConfigHal(&copy.cfg);
        }
        if (TRLX_SOK == status) {
            keepCsc(copy.cfg.sdCscConfig, copy.csc[0], copy.coeff[0], &dc.sdCscConfig, &dc.sdCscCoeff);
            keepCsc(copy.cfg.hdcompCscConfig, copy.csc[1], copy.coeff[1], &dc.hdcompCscConfig, &dc.hdcompCscCoeff);
            keepCsc(copy.cfg.vcompCscConfig, copy.csc[2], copy.coeff[2], &dc.vcompCscConfig, &dc.vcompCscCoeff);
        }
    }
    *static_cast<Int32 *>(createStatusArgs) = status;
    if (TRLX_SOK != status) {
        return NULL;
    }
    dc.openCnt++;
    return &dc;
}

Int32 Jorv_dcDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    JORV_assert(NULL != handle);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    if (0u == dc.openCnt) {
        return TRLX_EINVALID_PARAMS;
    }
    dc.openCnt--;
    if (0u == dc.openCnt) {
        /* Exactly the uses the creates' configurations took. */
        for (; 0u != dc.createVcompUses; dc.createVcompUses--) {
            (void)dcDeAllocResource(DC_NODE_VCOMP);
        }
        for (; 0u != dc.createPipCigUses; dc.createPipCigUses--) {
            (void)dcDeAllocResource(DC_NODE_CIG_1);
        }
    }
    return TRLX_SOK;
}

Int32 Jorv_dcControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmd;
    (void)cmdStatusArgs;
    JORV_assert(NULL != handle);
    if (NULL == cmdArgs) {
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_EUNSUPPORTED_CMD;
}

void dcCompErrCallback(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    (void)arg;
    JorvHal_Handle comp = DcCtrlInfo.initParams.halHandle[DC_HAL_COMP];
    if (NULL != comp) {
        (void)JorvHal_compGetStatus(comp);
    }
}
