/*
 * Display controller (driver id 0): initialisation and de-initialisation,
 * create, delete and the blender error callback.
 */
#include <initializer_list>

#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "common/src/jorv_hostMem.h"
#include "hal/src/jorvhal_comp.h"

// Sets up and tears down the display controller and serves its create, delete and control calls,
// all on the single shared DcCtrlInfo. Dc_init has the driver skeleton run dcSetUp and register
// this table; a failed set-up and Dc_deInit both unwind through releaseAll. A create copies the
// host's nested records before using them and counts an open, and the last delete returns the
// resources creates took. Control commands run either under the controller's semaphore on one
// shared record or without it on stack copies. Every edge change goes through dcCtrlNodeInput,
// which keeps enable flags and resource counts in step.
const TRLX_DrvOps DCtrlOps = {
    JORV_DRVID_DCTRL, Jorv_dcCreate, Jorv_dcDelete, Jorv_dcControl, NULL, NULL, NULL, NULL,
};

namespace {

struct MemBlock {
    // Address of the global pointer, so one table serves allocation, release and clearing of the
    // pointer.
    Ptr *ptr;
    UInt32 size;
    // Blocks without this flag keep whatever the allocator returned.
    Bool zeroed;
};

// The size listed here is used for both allocation and release, so the two cannot drift apart; a
// block added to this table is covered by both loops.
const MemBlock kMemBlocks[] = {
    {&gDcShOvlyMem, DC_NUM_SCRATCH * DC_SH_OVLY_MEM_SIZE, TRUE},
    {&gDcNonShOvlyMem, DC_NUM_SCRATCH * DC_NONSH_OVLY_MEM_SIZE, TRUE},
    {&gDcDescMem, DC_NUM_SCRATCH * DC_DESC_MEM_SIZE, FALSE},           {&gDcRtCfgOvlyMem, DC_RT_CFG_OVLY_MEM_SIZE, TRUE},
    {&gDcRtCfgDescMem, DC_RT_CFG_DESC_MEM_SIZE, FALSE},
};

// Skips NULL entries and clears each pointer it frees, so it works after a partial allocation and
// can be called twice.
void freeBlocks(void)
{
    for (const MemBlock &b : kMemBlocks) {
        if (NULL != *b.ptr) {
            (void)JorvUtils_freeDescMem(*b.ptr, b.size);
            *b.ptr = NULL;
        }
    }
}

// All or nothing: if the third block cannot be had, the first two are freed again and every
// pointer is NULL. Must be called while no block is held, since the pointers are overwritten
// first.
Bool allocBlocks(void)
{
    // All pointers are cleared before the first allocation, so that a failure part way does not
    // make freeBlocks release stale values further down the table.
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

// Takes the address of the handle so that it can clear it, which makes a second call do nothing.
// Descriptor memory set on the client is detached first, while the handle is still valid.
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
    // A non-NULL handle is the record of what was set up, so each step here is skipped when set-up
    // never reached it.
    if (NULL != dc.vemHandle) {
        (void)Jem_unRegister(dc.vemHandle);
        dc.vemHandle = NULL;
    }
    for (JorvDlm_Handle &h : dc.rtDlmHandle) {
        unregisterClient(&h);
    }
    unregisterClient(&dc.dlmClientCtrlHandle);
    // Freed only after the clients are gone, since a client may still have descriptor memory set.
    freeBlocks();
    // The DLM has to let go of the semaphore and the flag before the semaphore is deleted below,
    // or it would keep a dead handle.
    JorvDlm_setIsrWaitSem(NULL);
    JorvDlm_setIsrWaitFlag(NULL);
    if (NULL != dc.isrWaitSem) {
        Semaphore_delete(&dc.isrWaitSem);
        dc.isrWaitSem = NULL;
    }
    if (NULL != dc.sem) {
        Semaphore_delete(&dc.sem);
        dc.sem = NULL;
    }
}

/* The create arguments (the proxy's copy of the host's record) with every
 * nested record they point to, copied once through the host-memory door; no
 * host pointer survives the copy. */
struct CreateCopy {
    Jorv_DcCreateConfig cfg;
    Jorv_DcVcompConfig vcomp;
    Jorv_DcCigMainConfig cigMain;
    Jorv_DcCigPipConfig cigPip;
    Jorv_DcCompConfig comp;
    // Indexed in the order SD, HD compositor, VCOMP; coeff[k] holds the table that csc[k] points
    // to.
    Jorv_CscConfig csc[3];
    Jorv_CscCoeff coeff[3];
};

/* The nested records one create reads, each once: the same record named
 * twice (one CSC setting or coefficient table for several compositors) is
 * copied from the first read; a record laid over another is refused (the
 * bytes would be read twice, as two records). */
struct NestedReads {
    // Ten entries are exactly what one create can name: four configuration records, three CSC
    // settings and three coefficient tables.
    const void *addr[10];
    UInt32 size[10];
    // The local copy made from the first read, the source when the same record is named again.
    const void *copy[10];
    UInt32 num;
};

// Copies one optional record and notes its address range. NULL succeeds and leaves the local
// record as it was; the caller has cleared it. The result is FALSE for an overlap, a full table or
// a failed host read.
template <typename T> Bool copyNested(T *const &hostPtr, T *local, NestedReads *reads)
{
    if (NULL == hostPtr) {
        return TRUE;
    }
    // The range is computed in 64 bits so that the end of a record near the top of a 32-bit
    // address space does not wrap to a small number.
    const UInt64 lo = Jorv_ptrToAddr(hostPtr);
    const UInt64 hi = lo + sizeof(T);
    for (UInt32 i = 0u; i < reads->num; i++) {
        // Same start and same size counts as the same record. If SD and HD name one CSC setting,
        // the second takes the first one's copy and adds no entry.
        if ((hostPtr == reads->addr[i]) && (sizeof(T) == reads->size[i])) {
            (void)JorvUtils_memcpy(local, reads->copy[i], sizeof(T));
            return TRUE;
        }
        const UInt64 rlo = Jorv_ptrToAddr(reads->addr[i]);
        // Half-open ranges: a 0x20-byte record at 0x1000 overlaps one at 0x1010, but one starting
        // at 0x1020 only touches it and is accepted.
        if ((lo < (rlo + reads->size[i])) && (rlo < hi)) {
            return FALSE;
        }
    }
    if ((reads->num >= 10u) || (TRLX_SOK != Jorv_hostReadRec(local, hostPtr))) {
        return FALSE;
    }
    // Entered only after the read succeeded, so copy[] never refers to a record that was not
    // filled.
    reads->addr[reads->num] = hostPtr;
    reads->size[reads->num] = static_cast<UInt32>(sizeof(T));
    reads->copy[reads->num] = local;
    reads->num++;
    return TRUE;
}

// Works on its own copy of the top record, so every pointer followed is one that can no longer
// change. On FALSE the contents of c are partly filled and must not be used.
Bool copyCreateArgs(const Jorv_DcCreateConfig *args, CreateCopy *c)
{
    (void)JorvUtils_memcpy(&c->cfg, args, sizeof(c->cfg));
    NestedReads reads;
    reads.num = 0u;
    // Same order as csc[] and coeff[], so one index serves all three in the loop below.
    Jorv_CscConfig *const cscPtr[3] = {c->cfg.sdCscConfig, c->cfg.hdcompCscConfig, c->cfg.vcompCscConfig};
    Bool ok = copyNested(c->cfg.vcompConfig, &c->vcomp, &reads) &&
              copyNested(c->cfg.cigMainConfig, &c->cigMain, &reads) &&
              copyNested(c->cfg.cigPipConfig, &c->cigPip, &reads) && copyNested(c->cfg.compConfig, &c->comp, &reads);
    /* Records that are accepted and not applied are still checked. */
    ok = ok && Jorv_hostOptPtrIsValid(c->cfg.edeConfig, sizeof(UInt32));
    ok = ok && Jorv_hostOptPtrIsValid(c->cfg.cprocConfig, sizeof(UInt32));
    for (UInt32 k = 0u; ok && (k < 3u); k++) {
        // The setting is read before its coefficients because the coefficient pointer comes from
        // the copied setting. Without a setting there is no table to look for.
        ok = copyNested(cscPtr[k], &c->csc[k], &reads) &&
             ((NULL == cscPtr[k]) || copyNested(c->csc[k].coeff, &c->coeff[k], &reads));
    }
    if (!ok) {
        return FALSE;
    }
    /* The applied record points at the copies. */
    c->cfg.vcompConfig = (NULL != c->cfg.vcompConfig) ? &c->vcomp : NULL;
    // NULL stays NULL, so the code applying the configuration can still tell an absent record from
    // a present one.
    c->cfg.cigMainConfig = (NULL != c->cfg.cigMainConfig) ? &c->cigMain : NULL;
    c->cfg.cigPipConfig = (NULL != c->cfg.cigPipConfig) ? &c->cigPip : NULL;
    c->cfg.compConfig = (NULL != c->cfg.compConfig) ? &c->comp : NULL;
    return TRUE;
}

/* A CSC setting with its coefficients moved into the controller object. */
void keepCsc(const Jorv_CscConfig *hostCfg, const Jorv_CscConfig &copy, const Jorv_CscCoeff &coeff,
             Jorv_CscConfig *dst, Jorv_CscCoeff *dstCoeff)
{
    // The host pointer is only compared with NULL here and never followed. Without a setting the
    // controller keeps the one it has.
    if (NULL == hostCfg) {
        return;
    }
    *dst = copy;
    if (NULL != copy.coeff) {
        *dstCoeff = coeff;
        // The copy being taken over lives in a buffer that the next create clears, so the pointer
        // must lead to the controller's own table.
        dst->coeff = dstCoeff;
    }
}

} // namespace

/* ------------------------------------------------------------- init */

namespace {

/* Everything but the registration, on the cleared controller object; a
 * failure holds nothing. */
Int32 dcSetUp(const void *arg)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    // Copied by value, so the caller's record need not outlive Dc_init.
    dc.initParams = *static_cast<const Dc_InitParams *>(arg);
    dcResetResources();

    for (Dc_InputNodeInfo &in : DcInputNode) {
        // Back pointers let code that holds a generic node reach its input information and,
        // through that, the controller.
        in.node->parent = &in;
        in.dcCtrlInfo = &dc;
    }
    // Must follow the order of DcOutputNode: entry 0 receives the HDMI encoder's handle, entry 1
    // DVO2's and entry 2 the SD encoder's.
    static constexpr UInt32 kVencSlot[DC_NUM_OUTPUT_NODES] = {DC_HAL_HDMI_VENC, DC_HAL_DVO2_VENC, DC_HAL_SD_VENC};
    for (UInt32 k = 0u; k < DC_NUM_OUTPUT_NODES; k++) {
        DcOutputNode[k].node->parent = &DcOutputNode[k];
        DcOutputNode[k].vencHandle = dc.initParams.halHandle[kVencSlot[k]];
    }

    Int32 status = TRLX_SOK;
    // Created as a lock and taken at once, so the first later wait blocks until someone posts it.
    dc.isrWaitSem = Jorv_drvLockCreate();
    if (NULL == dc.isrWaitSem) {
        JORV_ERRPRINT("semCreate failed for isrsemwait");
        status = TRLX_EALLOC;
    } else {
        (void)Semaphore_pend(dc.isrWaitSem, TARNOS_WAIT_FOREVER);
    }
    if (TRLX_SOK == status) {
        dc.sem = Jorv_drvLockCreate();
        if (NULL == dc.sem) {
            JORV_ERRPRINT("semCreate failed for sem");
            status = TRLX_EALLOC;
        }
    }
    if (TRLX_SOK == status) {
        // With no coefficient table, the mode alone describes the default conversion until a
        // create supplies a setting.
        for (Jorv_CscConfig *c : {&dc.sdCscConfig, &dc.hdcompCscConfig, &dc.vcompCscConfig}) {
            c->bypass = 0u;
            c->mode = JORV_CSC_MODE_SDTV_GRAPHICS_Y2R;
            c->coeff = NULL;
        }
        /* Programmed whatever is recorded: the hardware layer's own
         * initialisation has put its value into CLKC_VENC_CLKSEL. */
        status = dcProgramVencClkSrc(&DcOutputNode[0], JORV_DC_CLKSRC_VENCD_DIV2);
        // The call is an argument, so the second clock is programmed even when the first one
        // failed.
        status = dcFirstFailure(status, dcProgramVencClkSrc(&DcOutputNode[1], JORV_DC_CLKSRC_VENCD_DIV2));
    }
    if (TRLX_SOK == status) {
        if (!allocBlocks()) {
            JORV_ERRPRINT("Could not allocate descrioptor!\n");
            status = TRLX_EALLOC;
        }
    }
    if (TRLX_SOK == status) {
        dc.dlmClientCtrlHandle = JorvDlm_register(DLM_CT_DCTRL_MUX, FALSE, dcDlmClientCallBack, &dc);
        if (NULL == dc.dlmClientCtrlHandle) {
            JORV_ERRPRINT("DLM Registration Failed");
            status = TRLX_EFAIL;
        }
        // The overlay is attempted even after a failed registration; whatever it sets up is taken
        // back by releaseAll, since status is already a failure.
        status = dcFirstFailure(status, dcCreateRtConfigOverlay());
    }
    if (TRLX_SOK == status) {
        const UInt32 event = JEM_EE_COMP;
        dc.vemHandle = Jem_register(JEM_EG_ERROR, &event, 1u, JEM_PRIORITY0, dcCompErrCallback, NULL);
        // Reported as an allocation failure, unlike the DLM registration above, which gives
        // TRLX_EFAIL.
        if (NULL == dc.vemHandle) {
            JORV_ERRPRINT("Cannot register error callback for COMP");
            status = TRLX_EALLOC;
        }
    }
    if (TRLX_SOK == status) {
        dcCreateNodeTable();
        dc.predefConfig = DcPreDefConfig;
        // The semaphore and flag are handed to the DLM last, when no later step can fail and
        // delete them.
        JorvDlm_setIsrWaitSem(dc.isrWaitSem);
        JorvDlm_setIsrWaitFlag(&dc.isWaiting);
    }
    if (TRLX_SOK != status) {
        // The steps above do not clean up after themselves; this one call covers a failure at any
        // of them.
        releaseAll();
    }
    return status;
}

// Counterpart of dcSetUp, given to the skeleton together with it. The release has no failure to
// report.
Int32 dcUndoSetUp(void)
{
    releaseAll();
    return TRLX_SOK;
}

} // namespace

Int32 Dc_init(const Dc_InitParams *initParams)
{
    // The set-up reads through this pointer without another check.
    JORV_assert(NULL != initParams);
    /* No driver lock of the skeleton's: the set-up makes the controller's
     * own, after the interrupt wait semaphore. */
    const Jorv_DrvSetUp setUp = {dcSetUp, dcUndoSetUp, initParams};
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    const Int32 status = Jorv_drvInitWith(&DcCtrlInfo, NULL, NULL, &DCtrlOps, &setUp, &step);
    // The step says how far initialisation came; the driver counts as registered only when it ran
    // to the end.
    if (JORV_DRV_INIT_DONE == step) {
        DcCtrlInfo.isRegistered = TRUE;
    }
    return status;
}

// Refuses while a create is outstanding; otherwise it releases the controller's resources first
// and then unregisters the driver.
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
        // dcCompErrCallback tests its handle for NULL, so clearing the handles also turns a late
        // call into a no-op.
        h = NULL;
    }
    dc.predefConfig = NULL;
    Int32 status = TRLX_unregisterDriver(&DCtrlOps);
    if (TRLX_SOK == status) {
        // Cleared only once the driver manager has given up the operations table.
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
    // Held until the function returns, on every path; it guards the static copy below as well as
    // the open count.
    Tarnos_SemLock lock(dc.sem);
    if (NULL == createStatusArgs) {
        JORV_ERRPRINT("BADARGS: NULL pointer");
        return NULL;
    }
    Int32 status = TRLX_SOK;
    // A create without arguments is valid: it opens the controller and leaves the configuration as
    // it is.
    if (NULL != createArgs) {
        static CreateCopy copy;   /* under sem; kept off the command task's stack */
        (void)JorvUtils_memset(&copy, 0u, sizeof(copy));
        if (!copyCreateArgs(static_cast<const Jorv_DcCreateConfig *>(createArgs), &copy)) {
            Jorv_printf("EBADARGS: display controller create record points outside host memory, or its records "
                        "overlap\n");
            status = TRLX_EBADARGS;
        }
        if (TRLX_SOK == status) {
            // Applied before the CSC settings are kept, so a configuration the hardware layer
            // refuses leaves the stored settings alone.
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
    // Counted only on success, so a failed create needs no delete. All creates receive the same
    // handle, which makes this count the only trace of how many are open.
    dc.openCnt++;
    return &dc;
}

Int32 Jorv_dcDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    if (NULL == Jorv_drvSharedFind(&DcCtrlInfo, handle)) {
        return TRLX_EBADARGS;
    }
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    // A delete too many is refused here; the unsigned count would otherwise wrap and the
    // controller could never be closed.
    if (0u == dc.openCnt) {
        return TRLX_EINVALID_PARAMS;
    }
    dc.openCnt--;
    // Resources belong to the creates as a group: with two opens, the first delete changes only
    // the count and the second gives back the uses.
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

/* ------------------------------------------------------------ control */

namespace {

Bool isDummy(const Dc_NodeInfo *n) { return (0u != n->isDummy) ? TRUE : FALSE; }

/* Switches one edge's flags on both sides. */
void setEdgeFlags(Dc_NodeInfo *node, UInt32 k, Dc_NodeInfo *input, UInt32 on)
{
    // The flag is kept at both ends of the edge, in the node's input set and in the input's output
    // set, and the two must agree.
    node->input.isEnabled[k] = on;
    const Int32 o = dcNodeSetIndex(&input->output, node->nodeNum);
    // The position in the other set is unrelated to k and has to be looked up; if the node is not
    // listed there, only the input side changes.
    if (o >= 0) {
        input->output.isEnabled[o] = on;
    }
}

/* Encoder-set check of a mode request (numVencs already bounded). */
Bool vencSetOk(const Jorv_DcVencInfo &v)
{
    // Collects the encoder bits met so far, for the duplicate test and for the check of the tie
    // below.
    UInt32 seen = 0u;
    for (UInt32 i = 0u; i < v.numVencs; i++) {
        const UInt32 id = v.modeInfo[i].vencId;
        // A tie equal to a single encoder's id would tie that encoder to nothing, so it is refused
        // along with zero and repeated ids.
        if ((0u == id) || (0u != (seen & id)) || (id == v.tiedVencs)) {
            return FALSE;
        }
        seen |= id;
    }
    // Every tied encoder must be in the request: with ids 1 and 2, seen is 3, so a tie of 3
    // passes, while a tie of 5 fails because bit 4 is absent.
    return ((0u == v.tiedVencs) || ((v.tiedVencs & seen) == v.tiedVencs)) ? TRUE : FALSE;
}

/* The configuration a SET_CONFIG or CLEAR_CONFIG record names, or NULL
 * (a use case or edge count the record cannot hold). */
const Jorv_DcConfig *configOf(const Jorv_DcConfig *host)
{
    // Checked first because the value indexes the predefined configurations below.
    if (host->useCase > JORV_DC_USERSETTINGS) {
        Jorv_printf("EINVALID_PARAMS: use case %u\n", static_cast<unsigned>(host->useCase));
        return NULL;
    }
    const Jorv_DcConfig *cfg = (JORV_DC_USERSETTINGS == host->useCase) ? host : &DcCtrlInfo.predefConfig[host->useCase];
    // Applies to predefined configurations as well; callers loop over edgeInfo up to this count.
    if (cfg->numEdges > JORV_DC_MAX_EDGES) {
        Jorv_printf("EINVALID_PARAMS: %u edges\n", static_cast<unsigned>(cfg->numEdges));
        return NULL;
    }
    return cfg;
}

// Connects the edges first and then starts the encoders. If the encoder step fails, the edges are
// disconnected again and the encoder error is returned.
Int32 dcSetConfig(const Jorv_DcConfig *host)
{
    const Jorv_DcConfig *cfg = configOf(host);
    if (NULL == cfg) {
        return TRLX_EINVALID_PARAMS;
    }
    /* Checked before anything is connected. */
    if (cfg->vencInfo.numVencs > JORV_DC_MAX_VENC) {
        JORV_ERRPRINT("Wrong number of vencs");
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status = dcFormMesh(&DcCtrlInfo, cfg->edgeInfo, cfg->numEdges, TRUE);
    // Separates the two failures: dcFormMesh has already undone its own partial work, so only a
    // mesh that was completed needs disconnecting here.
    const Bool connected = (TRLX_SOK == status) ? TRUE : FALSE;
    if (TRLX_SOK == status) {
        status = vencSetOk(cfg->vencInfo) ? dcConfigVencMode(&cfg->vencInfo) : TRLX_EINVALID_PARAMS;
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Error Occured so Clearing out configured paths");
        if (connected) {
            (void)dcFormMesh(&DcCtrlInfo, cfg->edgeInfo, cfg->numEdges, FALSE);
        }
    }
    return status;
}

// Checks the whole encoder list before it stops anything, then disables the encoders no longer in
// use and disconnects the edges. TRLX_EDEVICE_INUSE means the work was done except for edges still
// streaming.
Int32 dcClearConfig(const Jorv_DcConfig *host)
{
    const Jorv_DcConfig *cfg = configOf(host);
    if (NULL == cfg) {
        return TRLX_EINVALID_PARAMS;
    }
    const Jorv_DcVencInfo &v = cfg->vencInfo;
    if (v.numVencs > JORV_DC_MAX_VENC) {
        JORV_ERRPRINT("Wrong number of vencs");
        return TRLX_EINVALID_PARAMS;
    }
    UInt32 set = 0u;
    for (UInt32 i = 0u; i < v.numVencs; i++) {
        if (0u == v.modeInfo[i].vencId) {
            Jorv_printf("VencId zero\n");
            return TRLX_EINVALID_PARAMS;
        }
        // A bit already in the set means the same encoder was listed twice.
        if (0u != (set & v.modeInfo[i].vencId)) {
            Jorv_printf("multiple times venc ID\n");
            return TRLX_EINVALID_PARAMS;
        }
        set |= v.modeInfo[i].vencId;
    }
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if (0u == (set & r.nodeId)) {
            continue;
        }
        // One encoder that is not running refuses the whole request, before any other has been
        // disabled.
        if (TRUE != r.isVencStarted) {
            Jorv_printf("VENC is not started\n");
            return TRLX_EINVALID_PARAMS;
        }
        // An encoder whose list still has clients is taken out of the set and keeps running. With
        // set 3 and clients on encoder 2, only encoder 1 is disabled.
        if ((TRUE == r.isListAllocated) && (0u != JorvDlm_getNumClients(r.listNum))) {
            set &= ~r.nodeId;   /* display clients still use it */
        }
    }
    Int32 status = (0u != set) ? dcDisableVenc(&DcCtrlInfo, set) : TRLX_SOK;
    if (TRLX_SOK != status) {
        return status;
    }
    /* Edges on a started client's path stay connected. */
    Bool kept = FALSE;
    for (UInt32 e = 0u; e < cfg->numEdges; e++) {
        // The final 0 asks for a disconnect; a node input names the end node first, the reverse of
        // an edge.
        const Jorv_DcNodeInput in = {cfg->edgeInfo[e].endNode, cfg->edgeInfo[e].startNode, 0u};
        // Only an edge in use is reported. Other failures do not stop the loop, so the remaining
        // edges are still disconnected.
        if (TRLX_EDEVICE_INUSE == dcCtrlNodeInput(&DcCtrlInfo, &in)) {
            kept = TRUE;
        }
    }
    return kept ? TRLX_EDEVICE_INUSE : TRLX_SOK;
}

Int32 dcEnumNodes(Jorv_DcEnumNode *e)
{
    UInt32 idx = 0u;
    for (const Dc_NodeInfo &n : DcNodes) {
        if (isDummy(&n)) {
            continue;
        }
        // The counter moves only for real nodes, so dummy nodes leave no gaps: index 0 is the
        // first node that is not a dummy. An index past the last one ends in an error, which tells
        // a caller counting up to stop.
        if (idx++ == e->nodeIdx) {
            e->nodeId = n.nodeNum;
            e->nodeType = n.nodeType;
            (void)JorvUtils_memcpy(e->nodeName, n.nodeName, JORV_DC_NODE_NAME_LEN);
            e->numInputs = n.input.numNodes;
            e->numOutputs = n.output.numNodes;
            return TRLX_SOK;
        }
    }
    return TRLX_EINVALID_PARAMS;
}

Int32 dcEnumNodeInputs(Jorv_DcEnumNodeInput *e)
{
    const Dc_NodeInfo *n = dcGetNodeInfo(e->nodeId);
    // The NULL test must come first, since the input count is read through the same pointer.
    if ((NULL == n) || (e->inputIdx >= n->input.numNodes)) {
        return TRLX_EINVALID_PARAMS;
    }
    const Dc_NodeInfo *in = n->input.node[e->inputIdx];
    e->inputId = in->nodeNum;
    (void)JorvUtils_memcpy(e->inputName, in->nodeName, JORV_DC_NODE_NAME_LEN);
    return TRLX_SOK;
}

Int32 dcNodeInputGetStatus(Jorv_DcNodeInput *in)
{
    const Dc_NodeInfo *n = dcGetNodeInfo(in->nodeId);
    if (NULL == n) {
        return TRLX_EINVALID_PARAMS;
    }
    if (isDummy(n)) {
        JORV_ERRPRINT("Input cannot be disabled on Dummy node");
        return TRLX_EINVALID_PARAMS;
    }
    // The position found applies to the node list and the enable flags alike.
    const Int32 k = dcNodeSetIndex(&n->input, in->inputId);
    if (k < 0) {
        JORV_ERRPRINT("Wrong Input ID for this node");
        return TRLX_EINVALID_PARAMS;
    }
    in->isEnable = n->input.isEnabled[k];
    return TRLX_SOK;
}

Int32 dcGetVencClkSrc(Jorv_DcVencClkSrc *c)
{
    const Dc_OutputNodeInfo *r = dcGetOutputNode(c->venc);
    // Id 0 names no encoder and is refused whatever the lookup returns for it.
    if ((0u == c->venc) || (NULL == r)) {
        JORV_ERRPRINT("Wrong Venc");
        return TRLX_EINVALID_PARAMS;
    }
    // This is the recorded source; the clock register is not read.
    c->clkSrc = r->vencClkSrc;
    return TRLX_SOK;
}

/* The first record sharing a bit with an encoder id (output format,
 * brightness), or NULL. */
Dc_OutputNodeInfo *sharedBit(UInt32 vencs)
{
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if (0u != (r.nodeId & vencs)) {
            return &r;
        }
    }
    return NULL;
}

/* Copy of a host record for the commands under sem (the configuration is
 * the largest; one command at a time uses it). */
union LockedRecord {
    Jorv_DcConfig config;
    Jorv_DcVencInfo vencInfo;
    Jorv_DcOutputInfo output;
    Jorv_DcVencBrightness brightness;
    Jorv_DcEnumNode enumNode;
    Jorv_DcEnumNodeInput enumInput;
    Jorv_DcNodeInput nodeInput;
};
// Its contents are valid only while the semaphore is held; the next locked command overwrites
// them.
LockedRecord gDcCmdRecord;

/* cmdArgs is the proxy's copy of the host's record: copied again, so that
 * a command works on a record of its own. */
template <typename T> T *copyIn(Ptr cmdArgs, T *local)
{
    (void)JorvUtils_memcpy(local, cmdArgs, sizeof(T));
    return local;
}

// Queries call this only after they succeeded, so a failed one leaves the caller's record as it
// was.
template <typename T> void copyOut(Ptr cmdArgs, const T *local)
{
    (void)JorvUtils_memcpy(cmdArgs, local, sizeof(T));
}

// Must be called with the controller's semaphore held, as every record here shares gDcCmdRecord.
Int32 lockedCommand(UInt32 cmd, Ptr cmdArgs)
{
    LockedRecord &rec = gDcCmdRecord;
    switch (cmd) {
    case JORV_DCTRL_CMD_SET_CONFIG:
        return dcSetConfig(copyIn(cmdArgs, &rec.config));
    case JORV_DCTRL_CMD_CLEAR_CONFIG:
        return dcClearConfig(copyIn(cmdArgs, &rec.config));
    case JORV_DCTRL_CMD_SET_VENC_OUTPUT: {
        Jorv_DcOutputInfo *o = copyIn(cmdArgs, &rec.output);
        // A mask with several bits changes only the first matching encoder in table order.
        Dc_OutputNodeInfo *r = sharedBit(o->vencNodeNum);
        return (NULL != r) ? r->setOutput(r->vencHandle, o) : TRLX_EINVALID_PARAMS;
    }
    case JORV_DCTRL_CMD_GET_VENC_OUTPUT: {
        Jorv_DcOutputInfo *o = copyIn(cmdArgs, &rec.output);
        Dc_OutputNodeInfo *r = dcGetOutputNode(o->vencNodeNum);
        if ((0u == o->vencNodeNum) || (NULL == r)) {
            return TRLX_EINVALID_PARAMS;
        }
        r->getOutput(r->vencHandle, o);
        // The caller gets back the id of the encoder that answered.
        o->vencNodeNum = r->nodeId;
        copyOut(cmdArgs, o);
        return TRLX_SOK;
    }
    case JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS: {
        Jorv_DcVencBrightness *b = copyIn(cmdArgs, &rec.brightness);
        Dc_OutputNodeInfo *r = sharedBit(b->vencNodeNum);
        if (NULL == r) {
            return TRLX_EINVALID_PARAMS;
        }
        // An encoder without a control hook has no brightness to set, and the command counts as
        // done.
        return (NULL != r->controlVenc) ? r->controlVenc(r->vencHandle, cmd, &b->level, NULL) : TRLX_SOK;
    }
    case JORV_DCTRL_CMD_ENUM_NODES: {
        Jorv_DcEnumNode *e = copyIn(cmdArgs, &rec.enumNode);
        const Int32 st = dcEnumNodes(e);
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, e);
        }
        return st;
    }
    case JORV_DCTRL_CMD_ENUM_NODE_INPUTS: {
        Jorv_DcEnumNodeInput *e = copyIn(cmdArgs, &rec.enumInput);
        const Int32 st = dcEnumNodeInputs(e);
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, e);
        }
        return st;
    }
    case JORV_DCTRL_CMD_SET_NODE_INPUT:
        return dcCtrlNodeInput(&DcCtrlInfo, copyIn(cmdArgs, &rec.nodeInput));
    case JORV_DCTRL_CMD_SET_VENC_MODE: {
        Jorv_DcVencInfo *v = copyIn(cmdArgs, &rec.vencInfo);
        // The bound has to be checked before vencSetOk, which loops over modeInfo up to this
        // count.
        if (v->numVencs > JORV_DC_MAX_VENC) {
            JORV_ERRPRINT("Wrong number of vencs");
            return TRLX_EINVALID_PARAMS;
        }
        return vencSetOk(*v) ? dcConfigVencMode(v) : TRLX_EINVALID_PARAMS;
    }
    case JORV_DCTRL_CMD_GET_VENC_MODE: {
        Jorv_DcVencInfo *v = copyIn(cmdArgs, &rec.vencInfo);
        const Int32 st = dcGetVencMode(&DcCtrlInfo, v);
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, v);
        }
        return st;
    }
    case JORV_DCTRL_CMD_DISABLE_VENC: {
        // The argument is a bare mask of encoder ids and no record, so just one word is read.
        UInt32 vencs = 0u;
        (void)JorvUtils_memcpy(&vencs, cmdArgs, sizeof(vencs));
        return (0u == vencs) ? TRLX_EINVALID_PARAMS : dcDisableVenc(&DcCtrlInfo, vencs);
    }
    default: {
        /* An on-chip encoder command: only its first word (the encoder id)
         * is read here. */
        UInt32 vencId = 0u;
        (void)JorvUtils_memcpy(&vencId, cmdArgs, sizeof(vencId));
        Dc_OutputNodeInfo *r = dcGetOutputNode(vencId);
        // An encoder without a control hook fails here, while the brightness command above accepts
        // it.
        if ((NULL == r) || (NULL == r->controlVenc)) {
            return TRLX_EFAIL;
        }
        /* The HD encoder passes the command to its on-chip encoders and
         * answers TRLX_EUNSUPPORTED_CMD when none took it: the controller
         * attaches none, so the command has no effect and answers 0. */
        const Int32 status = r->controlVenc(r->vencHandle, cmd, cmdArgs, NULL);
        return (TRLX_EUNSUPPORTED_CMD == status) ? TRLX_SOK : status;
    }
    }
}

// Each case copies into a record on its own stack, so these commands neither wait for the
// semaphore nor touch the shared record. They reach the hardware through the handles stored at
// initialisation.
Int32 unlockedCommand(UInt32 cmd, Ptr cmdArgs)
{
    const Dc_InitParams *hal = &DcCtrlInfo.initParams;
    switch (cmd) {
    case JORV_DCTRL_CMD_SET_VCOMP_RTCONFIG: {
        Jorv_DcVcompRtConfig v;
        return dcVcompSetRtConfig(hal, copyIn(cmdArgs, &v));
    }
    case JORV_DCTRL_CMD_GET_VCOMP_RTCONFIG: {
        Jorv_DcVcompRtConfig v;
        const Int32 st = dcVcompGetRtConfig(hal, copyIn(cmdArgs, &v));
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, &v);
        }
        return st;
    }
    case JORV_DCTRL_CMD_SET_COMP_RTCONFIG: {
        Jorv_DcCompRtConfig c;
        return dcCompSetRtConfig(hal, copyIn(cmdArgs, &c));
    }
    case JORV_DCTRL_CMD_GET_COMP_RTCONFIG: {
        Jorv_DcCompRtConfig c;
        const Int32 st = dcCompGetRtConfig(hal, copyIn(cmdArgs, &c));
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, &c);
        }
        return st;
    }
    case JORV_DCTRL_CMD_SET_CIG_RTCONFIG: {
        Jorv_DcCigRtConfig c;
        return dcCigSetRtConfig(hal, copyIn(cmdArgs, &c));
    }
    case JORV_DCTRL_CMD_GET_CIG_RTCONFIG: {
        Jorv_DcCigRtConfig c;
        const Int32 st = dcCigGetRtConfig(hal, copyIn(cmdArgs, &c));
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, &c);
        }
        return st;
    }
    case JORV_DCTRL_CMD_GET_NODE_INPUT: {
        Jorv_DcNodeInput n;
        // Queries copy the record in as well, because its input fields, here the node and input
        // ids, say what is to be read.
        const Int32 st = dcNodeInputGetStatus(copyIn(cmdArgs, &n));
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, &n);
        }
        return st;
    }
    case JORV_DCTRL_CMD_SET_VENC_CLK_SRC: {
        Jorv_DcVencClkSrc c;
        return dcSetVencClkSrc(&DcCtrlInfo, copyIn(cmdArgs, &c));
    }
    case JORV_DCTRL_CMD_GET_VENC_CLK_SRC: {
        Jorv_DcVencClkSrc c;
        const Int32 st = dcGetVencClkSrc(copyIn(cmdArgs, &c));
        if (TRLX_SOK == st) {
            copyOut(cmdArgs, &c);
        }
        return st;
    }
    default:
        // Reached by numbers up to JORV_DCTRL_CMD_MAX that neither isLocked nor this switch lists.
        return TRLX_EUNSUPPORTED_CMD;
    }
}

// Decides which of the two handlers a command goes to. A command listed here needs its case in
// lockedCommand, or it would fall into that function's default and be treated as an encoder
// command.
Bool isLocked(UInt32 cmd)
{
    switch (cmd) {
    case JORV_DCTRL_CMD_SET_CONFIG:
    case JORV_DCTRL_CMD_CLEAR_CONFIG:
    case JORV_DCTRL_CMD_SET_VENC_OUTPUT:
    case JORV_DCTRL_CMD_GET_VENC_OUTPUT:
    case JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS:
    case JORV_DCTRL_CMD_ENUM_NODES:
    case JORV_DCTRL_CMD_ENUM_NODE_INPUTS:
    case JORV_DCTRL_CMD_SET_NODE_INPUT:
    case JORV_DCTRL_CMD_SET_VENC_MODE:
    case JORV_DCTRL_CMD_GET_VENC_MODE:
    case JORV_DCTRL_CMD_DISABLE_VENC:
        return TRUE;
    default:
        // Numbers above the controller's own range belong to the on-chip encoders and are passed
        // on under the semaphore.
        return (cmd > JORV_DCTRL_CMD_MAX) ? TRUE : FALSE;
    }
}

} // namespace

// Connects or disconnects a list of edges as one unit: when one fails, those already handled are
// switched back and the error is returned. An empty list succeeds.
Int32 dcFormMesh(Dc_DisplayCtrlInfo *dcCtrlInfo, const Jorv_DcEdgeInfo *edgeInfo, UInt32 numEdges, UInt32 isEnabled)
{
    JORV_assert(NULL != edgeInfo);
    if (0u == numEdges) {
        return TRLX_SOK;
    }
    JORV_assert(numEdges <= JORV_DC_MAX_EDGES);
    Int32 status = TRLX_SOK;
    // Declared outside the loop because after a failure it is both the index of the failed edge
    // and the number of edges to undo.
    UInt32 k = 0u;
    for (; k < numEdges; k++) {
        const Jorv_DcNodeInput in = {edgeInfo[k].endNode, edgeInfo[k].startNode, isEnabled};
        status = dcCtrlNodeInput(dcCtrlInfo, &in);
        if (TRLX_SOK != status) {
            break;
        }
    }
    if (TRLX_SOK == status) {
        return TRLX_SOK;
    }
    for (UInt32 u = 0u; u < k; u++) {
        // The opposite request. If edge 2 fails while connecting, edges 0 and 1 are disconnected;
        // edge 2 is not part of the undo.
        const Jorv_DcNodeInput in = {edgeInfo[u].endNode, edgeInfo[u].startNode, (1u == isEnabled) ? 0u : 1u};
        const Int32 undo = dcCtrlNodeInput(dcCtrlInfo, &in);
        if (TRLX_SOK != undo) {
            // A failed undo replaces the original error and leaves the remaining edges as they
            // are.
            return undo;
        }
    }
    return status;
}

// Validates both ends, takes or returns the edge's resources and only then changes the flags. The
// edge must exist in the node table, and neither end may be streaming unless it is a compositor.
Int32 dcCtrlNodeInput(Dc_DisplayCtrlInfo *dcCtrlInfo, const Jorv_DcNodeInput *nodeInput)
{
    (void)dcCtrlInfo;
    Dc_NodeInfo *node = dcGetNodeInfo(nodeInput->nodeId);
    if (NULL == node) {
        return TRLX_EINVALID_PARAMS;
    }
    if (isDummy(node)) {
        JORV_ERRPRINT("Input cannot be enabled on Dummy node");
        return TRLX_EINVALID_PARAMS;
    }
    const Int32 k = dcNodeSetIndex(&node->input, nodeInput->inputId);
    if (k < 0) {
        JORV_ERRPRINT("Wrong Input ID for this node");
        return TRLX_EINVALID_PARAMS;
    }
    Dc_NodeInfo *input = node->input.node[k];
    // Compositors are exempt because they blend several inputs, and one path may be changed while
    // another is running.
    if ((JORV_DC_NODETYPE_COMP != node->nodeType) && (TRUE == dcIsInputNodeStarted(node->nodeNum))) {
        JORV_ERRPRINT("Streaming is on on the start node");
        return TRLX_EDEVICE_INUSE;
    }
    if ((JORV_DC_NODETYPE_COMP != input->nodeType) && (TRUE == dcIsInputNodeStarted(input->nodeNum))) {
        JORV_ERRPRINT("Streaming is on on the end node");
        return TRLX_EDEVICE_INUSE;
    }
    // Any value other than 1 is treated as a disconnect.
    const UInt32 on = (1u == nodeInput->isEnable) ? 1u : 0u;
    /* An edge already in the requested state is left alone: its resources
     * are counted once. */
    if (node->input.isEnabled[k] == on) {
        return TRLX_SOK;
    }
    /* A mux has one active input: the old one is disconnected like a host
     * disable, resources included. */
    if ((1u == on) && (JORV_DC_NODETYPE_MUX == node->nodeType)) {
        for (UInt32 p = 0u; p < node->input.numNodes; p++) {
            // If input 0 is active and input 2 is requested, the resources of input 0 are returned
            // and its flags cleared before input 2 is allocated. The requested input itself is
            // skipped.
            if ((static_cast<UInt32>(k) != p) && (0u != node->input.isEnabled[p])) {
                const Jorv_DcEdgeInfo old = {node->input.node[p]->nodeNum, node->nodeNum};
                const Int32 st = dcDeAllocEdgeResource(&old);
                if (TRLX_SOK != st) {
                    return st;
                }
                setEdgeFlags(node, p, node->input.node[p], 0u);
            }
        }
    }
    const Jorv_DcEdgeInfo edge = {input->nodeNum, node->nodeNum};
    // Resources come before flags: if this step fails, the flags still show the edge in its old
    // state.
    const Int32 st = (1u == on) ? dcAllocEdgeResource(&edge) : dcDeAllocEdgeResource(&edge);
    if (TRLX_SOK != st) {
        return st;
    }
    setEdgeFlags(node, static_cast<UInt32>(k), input, on);
    return TRLX_SOK;
}

Int32 Jorv_dcControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    if (NULL == Jorv_drvSharedFind(&DcCtrlInfo, handle)) {
        return TRLX_EBADARGS;
    }
    // Refused here once, because every command copies its record from this pointer without a test
    // of its own.
    if (NULL == cmdArgs) {
        return TRLX_EINVALID_PARAMS;
    }
    if (isLocked(cmd)) {
        // The lock lives in this block, so it is released when the command returns and the
        // unlocked path below never takes it.
        Tarnos_SemLock lock(DcCtrlInfo.sem);
        return lockedCommand(cmd, cmdArgs);
    }
    return unlockedCommand(cmd, cmdArgs);
}

void dcCompErrCallback(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    (void)arg;
    // Fetched on each call because the handles are cleared when the controller is shut down.
    // Reading the compositor's status is the whole reaction; the value is discarded.
    JorvHal_Handle comp = DcCtrlInfo.initParams.halHandle[DC_HAL_COMP];
    if (NULL != comp) {
        (void)JorvHal_compGetStatus(comp);
    }
}
