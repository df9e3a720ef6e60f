/*
 * Display controller, clients: starting and stopping a client's paths (the
 * path walk with its undo record, the list submissions and the settling of
 * pending changes), client registration, descriptor memory, path information
 * and the run-time configuration and input frame size of a client.
 */
#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "hal/src/jorvhal_cig.h"
#include "hal/src/jorvhal_comp.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_sdvenc.h"
#include "hal/src/jorvhal_vcomp.h"

/* ------------------------------------------------------------ the walk */

namespace {

/* What a path walk switched, so that a failed start or stop can put the
 * hardware layer's register copies, the compositor counts and the run-time
 * overlay back as they were. */
struct WalkRecord {
    // edgeNode[k] and edgePred[k] describe one setInput call: the node that was switched and the
    // input it was switched for. The entries keep the walk's order, which undoWalk follows
    // backwards.
    UInt32 numEdges;
    UInt32 edgeNode[DC_MAX_NODES];
    UInt32 edgePred[DC_MAX_NODES];
    // A compositor is entered once for each time the walk passed it, because each pass changed its
    // numEnabledInputs by one.
    UInt32 numComp;
    UInt32 comp[DC_MAX_NODES];
    Bool vcompRt;
    UInt32 vcompInput;
    UInt32 isEnable;
};
// There is one record, as there is one traversal stack: a walk and its undo have to finish under
// the controller lock before another walk begins.
WalkRecord gDcWalk;

/* Scratch for the overlays of an undo: they are never sent, only the
 * register copies matter. */
alignas(16) UInt8 gDcUndoSh[DC_SH_OVLY_MEM_SIZE];
alignas(16) UInt8 gDcUndoNonSh[DC_NONSH_OVLY_MEM_SIZE];

// scratchIdx is 0 or 1 and selects one of two areas that lie one after the other; a start or stop
// flips it before its walk.
inline UInt8 *scratch(Ptr base, UInt32 size) { return static_cast<UInt8 *>(base) + DcCtrlInfo.scratchIdx * size; }

Dc_NodeInfo *walkPredecessor(void)
{
    // The traversal stack holds the path to the current node, so the entry below the top is the
    // node it was reached from. The client's own input node has none and gives NULL.
    return (DcStack.top >= 1) ? DcStack.node[DcStack.top - 1] : NULL;
}

// Reverses the recorded walk through the same setInput operations that made it, with the opposite
// enable value. Results are ignored, since a failed undo step has no further fallback and the
// remaining steps should still run.
void undoWalk(Dc_InputNodeInfo *in)
{
    WalkRecord &w = gDcWalk;
    Dc_MemInfo m = {gDcUndoSh, gDcUndoNonSh, 0u, 0u};
    const UInt32 back = (1u == w.isEnable) ? 0u : 1u;
    // Last edge first, so the copies pass back through the states the walk went through. The sizes
    // are reset for each edge: the blocks are thrown away, and one scratch area then serves a path
    // of any length.
    for (UInt32 k = w.numEdges; k > 0u; k--) {
        Dc_NodeInfo *n = &DcNodes[w.edgeNode[k - 1u]];
        if (NULL != n->setInput) {
            m.shadowConfigOvlySize = 0u;
            m.nonShadowConfigOvlySize = 0u;
            const Jorv_DcNodeInput e = {n->nodeNum, w.edgePred[k - 1u], back};
            (void)n->setInput(&e, &m);
        }
    }
    // The counts are corrected directly, because setInput does not touch numEnabledInputs. A
    // compositor passed twice by a start went up by two and comes down by two.
    for (UInt32 k = 0u; k < w.numComp; k++) {
        Dc_NodeInfo *n = &DcNodes[w.comp[k]];
        if (1u == w.isEnable) {
            n->numEnabledInputs--;
        } else {
            n->numEnabledInputs++;
        }
    }
    JorvHal_Handle vcomp = DcCtrlInfo.initParams.halHandle[DC_HAL_VCOMP];
    // Set only by a start that passed the VCOMP. The enable written into the run-time overlays is
    // taken out again, or a later use of them would switch the input on.
    if (w.vcompRt && (NULL != vcomp)) {
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            (void)JorvHal_vcompEnableVideoInputPath(vcomp, w.vcompInput, FALSE, in->rtConfigOvlyPtr[0][s]);
        }
    }
    // An emptied record makes a second undo harmless: it finds no edges and no counts.
    w = WalkRecord();
}

/* The end nodes a client's path reaches now, with no side effect. */
UInt32 findEndNodes(const Dc_InputNodeInfo *in, UInt32 *ends)
{
    UInt32 n = 0u;
    // Clears the shared stack, so this must not run inside another walk. Unlike dcEnableInputPaths
    // it calls no node operation, which lets a start or stop be refused before anything has
    // changed.
    dcResetStack();
    dcStackPush(in->node);
    while (Dc_NodeInfo *node = dcGetNextTraversedNode(1u)) {
        if ((0u == node->output.numNodes) && (n < DC_NUM_OUTPUT_NODES)) {
            ends[n++] = node->nodeNum;
        }
    }
    return n;
}

Dc_OutputNodeInfo *endRecord(UInt32 endNode)
{
    // NULL for an end node to which no encoder record is attached; endsUsable tests for that
    // before a start or stop uses the result.
    return static_cast<Dc_OutputNodeInfo *>(DcNodes[endNode].parent);
}

/* A start or stop can reach the hardware only through running encoders
 * that have a list record (the HD component encoder has none). */
Bool endsUsable(const UInt32 *ends, UInt32 numEnds)
{
    // A path that ends nowhere is refused too; the callers rely on ends[0] being valid afterwards.
    if (0u == numEnds) {
        return FALSE;
    }
    for (UInt32 k = 0u; k < numEnds; k++) {
        const Dc_OutputNodeInfo *r = endRecord(ends[k]);
        if ((DC_NODE_HDCOMP_VENC == ends[k]) || (NULL == r) || (TRUE != r->isVencStarted)) {
            return FALSE;
        }
    }
    return TRUE;
}

/* Ten periods of the encoder's mode, at least 200 ticks. */
UInt32 waitTicks(const Dc_OutputNodeInfo *r)
{
    // The period is rounded up in ticks at 1000 per second. 30 fps gives 34 and a wait of 340; 60
    // fps gives 17, whose 170 is raised to 200. An unknown rate of 0 is treated like 30 fps.
    const UInt32 fps = r->modeInfo.mInfo.fps;
    const UInt32 period = (0u != fps) ? (1000u + fps - 1u) / fps : 34u;
    return (10u * period > 200u) ? 10u * period : 200u;
}

/* Drains stale posts, raises the wait flag and submits the request. */
Int32 submit(const JorvDlm_Request *req)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    // A post left over from an earlier wait would end the next waitIsr before this request had
    // reached a frame boundary.
    while (TRUE == Semaphore_pend(dc.isrWaitSem, TARNOS_NO_WAIT)) {
    }
    // The flag goes up before the request is handed over, since the frame boundary can come before
    // the call returns. On success it stays up, and the caller lowers it after its wait.
    dc.isWaiting = TRUE;
    const Int32 status = JorvDlm_startStopClients(req);
    if (TRLX_SOK != status) {
        dc.isWaiting = FALSE;
    }
    return status;
}

Int32 waitIsr(UInt32 ticks, const char *who)
{
    if (TRUE != Semaphore_pend(DcCtrlInfo.isrWaitSem, ticks)) {
        JORV_ERRPRINT("%s: ETIMEOUT: no frame boundary within %u ticks\n", who, static_cast<unsigned>(ticks));
        return TRLX_ETIMEOUT;
    }
    return TRLX_SOK;
}

void setListRecord(const UInt32 *ends, UInt32 numEnds, Bool on, UInt8 listNum, UInt32 lmFid, JorvHal_VpdmaChannel ch)
{
    // The end nodes of one client share a list, so each record gets the same numbers. A later
    // start finds the list through isListAllocated, and a stop takes its list number, field id and
    // channel from the first record.
    for (UInt32 k = 0u; k < numEnds; k++) {
        Dc_OutputNodeInfo *r = endRecord(ends[k]);
        r->isListAllocated = on ? TRUE : FALSE;
        r->listNum = on ? listNum : 0u;
        r->lmFidNum = on ? lmFid : 0u;
        r->freeClientNum = on ? ch : JORVHAL_VPDMA_CHANNEL_INVALID;
    }
}

/* Waits at most ticks for done() (checked with interrupts masked, before
 * the wait flag goes up, and after every post of isrWaitSem). */
template <typename Done>
Bool waitFor(Done done, UInt32 ticks)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    while (TRUE == Semaphore_pend(dc.isrWaitSem, TARNOS_NO_WAIT)) {
    }
    // The limit covers the whole wait, not a single pend: after a post that did not fulfil done()
    // the loop goes on with the remaining ticks. The condition is tested once more after the last
    // pend, before the time is checked.
    const UInt32 from = Clock_getTicks();
    for (;;) {
        {
            Tarnos_MaskLock mask;
            if (done()) {
                dc.isWaiting = FALSE;
                return TRUE;
            }
            dc.isWaiting = TRUE;
        }
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        const UInt32 spent = Clock_getTicks() - from;
        if (spent >= ticks) {
            dc.isWaiting = FALSE;
            return FALSE;
        }
        (void)Semaphore_pend(dc.isrWaitSem, ticks - spent);
    }
}

/* The list a last client's stop ended, once the hardware has run it out:
 * the end records, the list number, field id, sync channel and list
 * object; the first failure is the result. */
Int32 releaseList(const UInt32 *ends, UInt32 numEnds, UInt8 listNum, UInt32 lmFid, JorvHal_VpdmaChannel ch)
{
    // The records are cleared first, so no start can join a list that is being given back. The
    // four releases then all run even if one fails, so that one refusal does not keep the others.
    setListRecord(ends, numEnds, FALSE, 0u, 0u, JORVHAL_VPDMA_CHANNEL_INVALID);
    const Int32 r1 = Jrm_releaseList(listNum);
    const Int32 r2 = Jrm_releaseLmFid(lmFid);
    const Int32 r3 = dcReleaseFreeClient(ch);
    const Int32 r4 = JorvDlm_freeListResource(listNum);
    const Int32 status = (TRLX_SOK != r1) ? r1 : (TRLX_SOK != r2) ? r2 : (TRLX_SOK != r3) ? r3 : r4;
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Return from JorvDlm_freeListResource %d", static_cast<int>(status));
    }
    return status;
}

Bool listRunOut(UInt8 listNum) { return (0u == JorvHal_vpdmaIsListBusy(listNum)) ? TRUE : FALSE; }

/* Finishes what a timed-out start or stop left (dc.pending): once the
 * controller's client is unlinked its request has reached the hardware and
 * the client's blocks come back; once a list a last client's stop ended
 * has run out, the list goes back. Waits for each at most ten periods of
 * the list's encoder (wait FALSE: not at all). TRLX_EAGAIN: still
 * outstanding, and what is left stays for the next settle. */
Int32 settlePending(Bool wait)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    JorvDlm_Handle mux = dc.dlmClientCtrlHandle;
    const auto unlinked = [mux] { return (TRUE != mux->state.isStarted) ? TRUE : FALSE; };
    // The client must be unlinked before its blocks are taken back below, because until then the
    // hardware may still read them. Without an outstanding request the test fails at once and
    // nothing is waited for.
    if ((TRUE != unlinked()) && (!wait || (TRUE != waitFor(unlinked, dc.pending.ticks)))) {
        return TRLX_EAGAIN;
    }
    if (TRUE == mux->state.isDescMemSet) {
        (void)JorvDlm_clrDescMem(mux);
    }
    // Set when a last client's stop timed out. Its end nodes, list number, field id and channel
    // were saved in dc.pending, as the request they came from is gone by now.
    if (TRUE == dc.pending.release) {
        const UInt8 listNum = dc.pending.listNum;
        const auto runOut = [listNum] { return listRunOut(listNum); };
        if ((TRUE != runOut()) && (!wait || (TRUE != waitFor(runOut, dc.pending.ticks)))) {
            return TRLX_EAGAIN;
        }
        // Lowered before the release, so the list is given back once: a failure in releaseList is
        // logged there and not tried again by the next settle.
        dc.pending.release = FALSE;
        (void)releaseList(dc.pending.ends, dc.pending.numEnds, listNum, dc.pending.lmFidNum,
                          dc.pending.freeClientNum);
    }
    return TRLX_SOK;
}

/* Refuses an operation (nothing changed) while an earlier one is
 * outstanding. */
Bool settledFor(const char *who)
{
    // Waits for the earlier operation, so a start or stop can block here before its own work
    // begins. The callers hold the controller lock during that time.
    if (TRLX_SOK != settlePending(TRUE)) {
        JORV_ERRPRINT("%s: EAGAIN: an earlier start or stop has not reached the hardware\n", who);
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Walks from the client's input to its encoders, switches the edges on the way and collects the
// register changes as overlays, then hands them as descriptors to the controller's own list
// client. On success that client holds the blocks until JorvDlm_clrDescMem. On failure the caller
// runs undoWalk. Needs the controller lock and a freshly flipped scratchIdx.
Int32 dcEnableInputPaths(Dc_InputNodeInfo *inputNode, UInt32 *endNodes, UInt32 *numEndNodes, UInt32 isEnable)
{
    JORV_assert((NULL != inputNode));
    JORV_assert((NULL != endNodes));
    JORV_assert((NULL != numEndNodes));
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    UInt8 *sh = scratch(gDcShOvlyMem, DC_SH_OVLY_MEM_SIZE);
    UInt8 *nonSh = scratch(gDcNonShOvlyMem, DC_NONSH_OVLY_MEM_SIZE);
    UInt8 *desc = scratch(gDcDescMem, DC_DESC_MEM_SIZE);
    (void)JorvUtils_memset(sh, 0u, DC_SH_OVLY_MEM_SIZE);
    (void)JorvUtils_memset(nonSh, 0u, DC_NONSH_OVLY_MEM_SIZE);
    (void)JorvUtils_memset(desc, 0u, DC_DESC_MEM_SIZE);
    Dc_MemInfo m = {sh, nonSh, 0u, 0u};
    // Emptied before the first edge, so that an undo covers this walk alone, also when it fails
    // early.
    gDcWalk = WalkRecord();
    gDcWalk.isEnable = isEnable;
    *numEndNodes = 0u;
    Int32 status = TRLX_SOK;
    // Tells whether the next edges are to be switched. It goes down at a compositor that is on
    // through another input and comes up again at an end node.
    Bool flag = TRUE;
    dcResetStack();
    dcStackPush(inputNode->node);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(1u)) {
        if (0u == n->output.numNodes) {
            if (*numEndNodes < DC_NUM_OUTPUT_NODES) {
                endNodes[(*numEndNodes)++] = n->nodeNum;
            }
            flag = TRUE;
        }
        Dc_NodeInfo *pred = walkPredecessor();
        // The client's input node is the start of the path and has no edge leading into it, so it
        // is passed over here.
        if (NULL != pred) {
            if (flag) {
                if (NULL != pred->setOutput) {
                    const Jorv_DcNodeInput e = {pred->nodeNum, n->nodeNum, isEnable};
                    status = pred->setOutput(&e, &m);
                }
                if (NULL != n->setInput) {
                    const Jorv_DcNodeInput e = {n->nodeNum, pred->nodeNum, isEnable};
                    status = n->setInput(&e, &m);
                    // Recorded whatever setInput returned, because a call that failed may have
                    // changed part of the register copies; the undo then covers this edge as well.
                    gDcWalk.edgeNode[gDcWalk.numEdges] = n->nodeNum;
                    gDcWalk.edgePred[gDcWalk.numEdges] = pred->nodeNum;
                    gDcWalk.numEdges++;
                }
            }
            if (JORV_DC_NODETYPE_COMP == n->nodeType) {
                // The two directions test the count at opposite moments. Starting two inputs: the
                // first finds 0 and leaves the flag, the second finds 1 and lowers it. Stopping
                // them: the first leaves 1 and lowers the flag, the second leaves 0 and does not.
                // The output side thus follows the first input on and the last one off.
                if (1u == isEnable) {
                    flag = (0u != n->numEnabledInputs) ? FALSE : flag;
                    n->numEnabledInputs++;
                } else {
                    JORV_assert(0u != n->numEnabledInputs);
                    n->numEnabledInputs--;
                    flag = (0u != n->numEnabledInputs) ? FALSE : flag;
                }
                gDcWalk.comp[gDcWalk.numComp++] = n->nodeNum;
            }
            // The run-time overlays of the VCOMP carry the input's enable too. It is set for both
            // descriptor sets, so that a later run-time configuration does not switch the started
            // input off again.
            if ((1u == isEnable) && (DC_NODE_VCOMP == n->nodeNum)) {
                JorvHal_Handle vcomp = dc.initParams.halHandle[DC_HAL_VCOMP];
                const UInt32 input = (DC_NODE_PRI_MUX == pred->nodeNum) ? JORVHAL_VCOMP_SOURCE_MAIN : JORVHAL_VCOMP_SOURCE_AUX;
                if (NULL == vcomp) {
                    status = TRLX_EINVALID_PARAMS;
                } else {
                    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
                        if (NULL != inputNode->rtConfigOvlyPtr[0][s]) {
                            status = dcFirstFailure(status, JorvHal_vcompEnableVideoInputPath(
                                                                vcomp, input, TRUE, inputNode->rtConfigOvlyPtr[0][s]));
                        }
                    }
                    gDcWalk.vcompRt = TRUE;
                    gDcWalk.vcompInput = input;
                }
            }
        }
        // Ends the walk with its record intact, which is what undoWalk needs; no descriptors are
        // made for a path that was only partly switched.
        if (TRLX_SOK != status) {
            break;
        }
    }
    UInt32 listUsers = 0u;
    if ((TRLX_SOK == status) && (1u == isEnable)) {
        // The encoder's mode is queried as a check: if it cannot be read, the start fails before
        // the path is set up for it. The local copy is then dropped, since dcSetModeAlongPath
        // works from the record.
        for (UInt32 k = 0u; k < *numEndNodes; k++) {
            const Dc_OutputNodeInfo *r = endRecord(endNodes[k]);
            if ((NULL == r) || (NULL == r->getMode)) {
                status = TRLX_EFAIL;
                break;
            }
            Jorv_DcModeInfo mode = {};
            mode.vencId = r->nodeId;
            status = r->getMode(r->vencHandle, &mode);
            if (TRLX_SOK != status) {
                break;
            }
            dcSetModeAlongPath(r);
        }
    } else if ((TRLX_SOK == status) && (0u != *numEndNodes)) {
        // How many clients the list has now tells whether this stop removes the last ones. The end
        // nodes of a client share a list, so the first record is enough.
        const Dc_OutputNodeInfo *r = endRecord(endNodes[0]);
        listUsers = (NULL != r) ? JorvDlm_getNumClients(r->listNum) : 0u;
    }
    /* After a timed-out operation the controller client may still hold its
     * blocks: they are taken back once its callback has unlinked it. */
    JorvDlm_Handle mux = dc.dlmClientCtrlHandle;
    if ((TRLX_SOK == status) && (TRUE == mux->state.isDescMemSet)) {
        status = (TRUE == mux->state.isStarted) ? TRLX_EFAIL : JorvDlm_clrDescMem(mux);
    }
    if (TRLX_SOK == status) {
        JorvDlm_DescInfo d = {};
        // Each set takes 64 bytes, 32 for the shadow and 32 for the non-shadow changes, and each
        // half ends in a 16-byte reload part. Set 1 therefore starts at byte 64, with its reload
        // parts at 80 and 112.
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            UInt8 *b0 = desc + 64u * s;
            UInt8 *b3 = b0 + 32u;
            d.descAddr[s][0] = b0;
            d.descSize[s][0] = 32u;
            d.rldDescAddr[s][0] = b0 + 16u;
            d.descAddr[s][3] = b3;
            d.descSize[s][3] = 32u;
            d.rldDescAddr[s][3] = b3 + 16u;
            // Both places first get a dummy, so the list finds a valid descriptor there even when
            // the walk produced no overlay for that memory. A configuration descriptor replaces it
            // only if there is something to send.
            JorvHal_vpdmaCreateDummyDesc(b0);
            JorvHal_vpdmaCreateDummyDesc(b3);
            /* The list's last client leaving: only set 1 switches off. */
            const Bool dummiesOnly =
                (0u == s) && (0u == isEnable) && (listUsers == inputNode->numDlmStartClient) ? TRUE : FALSE;
            if (!dummiesOnly && (0u != m.shadowConfigOvlySize)) {
                JorvHal_vpdmaCreateConfigDesc(b0, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                              JORVHAL_VPDMA_CCT_INDIRECT, m.shadowConfigOvlySize, sh, NULL, 0u);
            }
            if (!dummiesOnly && (0u != m.nonShadowConfigOvlySize)) {
                JorvHal_vpdmaCreateConfigDesc(b3, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                              JORVHAL_VPDMA_CCT_INDIRECT, m.nonShadowConfigOvlySize, nonSh, NULL, 0u);
            }
        }
        status = JorvDlm_setDescMem(dc.dlmClientCtrlHandle, &d);
    }
    return status;
}

/* ------------------------------------------------------- start and stop */

namespace {

// Builds the list request for a start or stop. numClients counts the client and its run-time
// clients but not the controller's own: with one run-time handle set it is 2, while a start
// request holds 3 entries.
JorvDlm_Request requestFor(Dc_InputNodeInfo *in, Bool start, const Dc_OutputNodeInfo *r, UInt32 *numClients)
{
    JorvDlm_Request req = {};
    // The controller's client is started for a stop as well, because it carries the overlays that
    // switch the path off.
    req.startClients[req.numStart++] = DcCtrlInfo.dlmClientCtrlHandle;
    JorvDlm_Handle *list = start ? req.startClients : req.stopClients;
    UInt32 &count = start ? req.numStart : req.numStop;
    list[count++] = in->dlmHandle;
    *numClients = 1u;
    // Run-time clients join and leave together with the client they belong to.
    // Dc_setInputFrameSize chooses them, so it has to run before the start for them to be part of
    // it.
    for (JorvDlm_Handle h : in->rtDlmHandle) {
        if (NULL != h) {
            list[count++] = h;
            (*numClients)++;
        }
    }
    req.listNum = r->listNum;
    req.lmfid = r->lmFidNum;
    req.socChNum = r->freeClientNum;
    return req;
}

} // namespace

// Switches the client's path on, finds or creates the list of its encoders, submits the request
// and waits for the frame boundary. What is taken on the way is noted in flags, so one undo path
// serves the failures. Blocks the caller while holding the controller lock. TRLX_ETIMEOUT still
// leaves the client started.
Int32 Dc_startClient(DcClientHandle handle)
{
    if ((NULL == handle) || (TRUE != handle->isRegistered) || (TRUE == handle->isStarted) || (NULL == handle->node)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    Dc_InputNodeInfo *in = handle;
    // Comes before any change: the controller has one list client and one pending record, so a
    // second request cannot be prepared while the first is outstanding.
    if (TRUE != settledFor(__func__)) {
        return TRLX_EAGAIN;
    }
    UInt32 ends[DC_NUM_OUTPUT_NODES] = {};
    /* Refused before anything is taken: no encoder, the HD component
     * encoder (no list record), or an encoder that is not running (its
     * frame boundaries would never come). */
    const UInt32 found = findEndNodes(in, ends);
    if (!endsUsable(ends, found)) {
        JORV_ERRPRINT("Error from getLeafNodes NumEnd Nodes %d retVal %d", static_cast<int>(found),
                      static_cast<int>(TRLX_EFAIL));
        return TRLX_EFAIL;
    }
    in->numDlmStartClient = 0u;
    // Moves to the other overlay and descriptor area, leaving the contents of the previous request
    // alone.
    dc.scratchIdx ^= 1u;
    UInt32 numEnds = 0u;
    /* What this start took, given back by the one undo path below. */
    Bool listTaken = FALSE;
    Bool fidTaken = FALSE;
    Bool clientTaken = FALSE;
    Bool newList = FALSE;
    UInt8 listNum = 0u;
    UInt32 lmFid = 0u;
    JorvHal_VpdmaChannel ch = JORVHAL_VPDMA_CHANNEL_INVALID;
    Int32 status = dcEnableInputPaths(in, ends, &numEnds, TRUE);
    /* A walk that succeeded has handed over the controller's blocks: every
     * exit after it takes them back. */
    const Bool descSet = (TRLX_SOK == status) ? TRUE : FALSE;
    if ((TRLX_SOK != status) || (0u == numEnds)) {
        JORV_ERRPRINT("Error from getLeafNodes NumEnd Nodes %d retVal %d", static_cast<int>(numEnds),
                      static_cast<int>(status));
        status = TRLX_EFAIL;
    }
    if ((TRLX_SOK == status) && (numEnds > 1u)) {
        // One client can feed several encoders only if they run in step, as they share a frame
        // boundary. The ids are combined as bits: ids 1 and 2 give 3, which passes when tiedVencs
        // contains both bits and fails when one is absent.
        UInt32 set = 0u;
        for (UInt32 k = 0u; k < numEnds; k++) {
            set |= endRecord(ends[k])->nodeId;
        }
        status = ((set & dc.tiedVencs) == set) ? TRLX_SOK : TRLX_EFAIL;
    }
    if (TRLX_SOK == status) {
        const Dc_OutputNodeInfo *withList = NULL;
        for (UInt32 k = 0u; (k < numEnds) && (NULL == withList); k++) {
            withList = (TRUE == endRecord(ends[k])->isListAllocated) ? endRecord(ends[k]) : NULL;
        }
        // If one encoder already has a list, the client joins it, and then each of its encoders
        // must be on that same list. A mixture of listed and unlisted encoders fails.
        if (NULL != withList) {
            listNum = withList->listNum;
            lmFid = withList->lmFidNum;
            ch = withList->freeClientNum;
            for (UInt32 k = 0u; k < numEnds; k++) {
                const Dc_OutputNodeInfo *r = endRecord(ends[k]);
                if ((TRUE != r->isListAllocated) || (r->listNum != listNum)) {
                    status = TRLX_EFAIL;
                }
            }
        } else {
            // A new list needs a list number, a field id and a sync channel, taken in this order.
            // Each flag goes up only after its own success, so the undo returns just what was
            // obtained.
            status = Jrm_allocList(&listNum, JRM_LIST_TYPE_DISPLAY);
            listTaken = (TRLX_SOK == status) ? TRUE : FALSE;
            if (TRLX_SOK == status) {
                status = Jrm_allocLmFid(&lmFid);
                fidTaken = (TRLX_SOK == status) ? TRUE : FALSE;
            }
            if (TRLX_SOK == status) {
                status = dcAllocFreeClient(&ch);
                clientTaken = (TRLX_SOK == status) ? TRUE : FALSE;
            }
            status = (TRLX_SOK == status) ? TRLX_SOK : TRLX_EFAIL;
            if (TRLX_SOK == status) {
                // The records are filled before the request is built, since requestFor reads the
                // list number, field id and channel from them.
                newList = TRUE;
                setListRecord(ends, numEnds, TRUE, listNum, lmFid, ch);
            }
        }
    }
    // The client's hook runs after the field id is known and before the hardware is involved, and
    // receives the event that belongs to this list. It is called with the controller lock held,
    // and its failure undoes the start.
    if ((TRLX_SOK == status) && (NULL != in->clientInfo) && (NULL != in->clientInfo->starting)) {
        status = in->clientInfo->starting(in->clientInfo->arg,
                                          static_cast<JorvHal_VpdmaFSEvent>(JORVHAL_VPDMA_FSEVENT_LM_FID0 + lmFid));
    }
    const Dc_OutputNodeInfo *first = endRecord(ends[0]);
    if (TRLX_SOK == status) {
        // Ties the sync channel to the field event of the first encoder; with several tied
        // encoders that one sets the pace for the list.
        JorvHal_vpdmaSetFrameStartEvent(ch, static_cast<JorvHal_VpdmaFSEvent>(DcNodes[ends[0]].priv), JORVHAL_VPDMA_LM_0,
                                        NULL, 0u);
        UInt32 numClients = 0u;
        const JorvDlm_Request req = requestFor(in, TRUE, first, &numClients);
        // Kept for the stop, where dcEnableInputPaths compares it with the number of clients on
        // the list.
        in->numDlmStartClient = numClients;
        dc.pending.ticks = waitTicks(first);
        status = submit(&req);
    }
    if (TRLX_SOK == status) {
        /* Timed out, the request stays with the list and links the client
         * at its next frame boundaries: the client is started all the same
         * (its blocks are the hardware's from now on), and the next
         * operation settles the rest. */
        status = waitIsr(dc.pending.ticks, __func__);
        dc.isWaiting = FALSE;
        if (TRLX_SOK == status) {
            (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
        }
        in->isStarted = TRUE;
        JorvHal_jorvSetVencUnderflowStatus(first->nodeId & 0xFu);
        return status;
    }
    JORV_ERRPRINT("Disable all the inputs paths");
    // Reached only when no request is with the list. The hardware has seen nothing, so restoring
    // the software state is enough and no frame boundary has to be waited for.
    undoWalk(in);
    if (descSet) {
        (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
    }
    if (listTaken) {
        (void)Jrm_releaseList(listNum);
    }
    if (fidTaken) {
        (void)Jrm_releaseLmFid(lmFid);
    }
    if (clientTaken) {
        (void)dcReleaseFreeClient(ch);
    }
    if (newList) {
        setListRecord(ends, numEnds, FALSE, 0u, 0u, JORVHAL_VPDMA_CHANNEL_INVALID);
        // The list object may not exist yet when the failure came before the request, so it is
        // looked up first.
        if (NULL != jorvDlmGetListObject(listNum)) {
            (void)JorvDlm_freeListResource(listNum);
        }
    }
    in->numDlmStartClient = 0u;
    return status;
}

// The counterpart of Dc_startClient: the path is switched off by overlays in the same request that
// unlinks the client. If the list then has no client left but the controller's, it is run out and
// released. A failure before the request leaves the client running; afterwards it counts as
// stopped whatever the result.
Int32 Dc_stopClient(DcClientHandle handle)
{
    if ((NULL == handle) || (TRUE != handle->isRegistered) || (TRUE != handle->isStarted) || (NULL == handle->node)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    Dc_InputNodeInfo *in = handle;
    if (TRUE != settledFor(__func__)) {
        return TRLX_EAGAIN;
    }
    UInt32 ends[DC_NUM_OUTPUT_NODES] = {};
    const UInt32 found = findEndNodes(in, ends);
    if (!endsUsable(ends, found)) {
        JORV_ERRPRINT("Error from getLeafNodes NumEnd Nodes %d retVal %d", static_cast<int>(found),
                      static_cast<int>(TRLX_EFAIL));
        return TRLX_EFAIL;
    }
    dc.scratchIdx ^= 1u;
    UInt32 numEnds = 0u;
    Int32 status = dcEnableInputPaths(in, ends, &numEnds, FALSE);
    /* The one undo path of a stop that fails before its request is with the
     * list: the controller's blocks back (once the walk has handed them
     * over) and the walk undone. */
    const Bool walked = (TRLX_SOK == status) ? TRUE : FALSE;
    // Both failure exits go through here and pass their own status. The list and its numbers are
    // not touched, since the client is still on the list.
    auto undo = [in, walked](Int32 failure) {
        if (walked) {
            (void)JorvDlm_clrDescMem(DcCtrlInfo.dlmClientCtrlHandle);
        }
        undoWalk(in);
        return failure;
    };
    if ((TRLX_SOK != status) || (0u == numEnds)) {
        JORV_ERRPRINT("Error from getLeafNodes NumEnd Nodes %d retVal %d", static_cast<int>(numEnds),
                      static_cast<int>(status));
        return undo(TRLX_EFAIL);
    }
    const Dc_OutputNodeInfo *first = endRecord(ends[0]);
    // Copied now, because releaseList clears the records and the pending record may need the
    // values after this call has ended.
    const UInt8 listNum = first->listNum;
    const UInt32 lmFid = first->lmFidNum;
    const JorvHal_VpdmaChannel ch = first->freeClientNum;
    UInt32 numClients = 0u;
    const JorvDlm_Request req = requestFor(in, FALSE, first, &numClients);
    dc.pending.ticks = waitTicks(first);
    status = submit(&req);
    if (TRLX_SOK != status) {
        return undo(status);
    }
    /* Only the controller's client left: the list runs out. */
    const Bool last = (1u == JorvDlm_getNumClients(listNum)) ? TRUE : FALSE;
    status = waitIsr(dc.pending.ticks, __func__);
    if ((TRLX_SOK == status) && last) {
        // The frame boundary only shows that the client is unlinked. The hardware may still be
        // working through the list, and its number must not go back while it is busy.
        if (TRUE == waitFor([listNum] { return listRunOut(listNum); }, dc.pending.ticks)) {
            status = releaseList(ends, numEnds, listNum, lmFid, ch);
        } else {
            JORV_ERRPRINT("ETIMEOUT: list %u has not run out\n", static_cast<unsigned>(listNum));
            status = TRLX_ETIMEOUT;
        }
    }
    dc.isWaiting = FALSE;
    /* Timed out, the request stays with the list and unlinks the client
     * at its next frame boundaries: the client is stopped all the same,
     * its blocks stay the hardware's until the request has completed, and
     * a list it ended goes back once it has run out (settlePending). */
    if ((TRLX_ETIMEOUT == status) && last) {
        // Covers both timeouts, the missing frame boundary and the list that did not run out. The
        // values are copied because settlePending runs in a later call.
        dc.pending.release = TRUE;
        dc.pending.listNum = listNum;
        dc.pending.lmFidNum = lmFid;
        dc.pending.freeClientNum = ch;
        dc.pending.numEnds = numEnds;
        for (UInt32 k = 0u; k < DC_NUM_OUTPUT_NODES; k++) {
            dc.pending.ends[k] = ends[k];
        }
    }
    // After a timeout the controller's client may still be linked. Its blocks then stay in place,
    // and settlePending takes them back.
    if (TRUE != dc.dlmClientCtrlHandle->state.isStarted) {
        (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
    }
    in->isStarted = FALSE;
    return status;
}

// Lets a client finish a timed-out operation without starting a new one. With wait TRUE it blocks
// for the lock and for the hardware; any other value only looks, and TRLX_EAGAIN then means either
// a busy lock or an operation still outstanding.
Int32 Dc_settleClient(DcClientHandle handle, UInt32 wait)
{
    if ((NULL == handle) || (TRUE != handle->isRegistered) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    if (TRUE != Semaphore_pend(dc.sem, (TRUE == wait) ? TARNOS_WAIT_FOREVER : TARNOS_NO_WAIT)) {
        return TRLX_EAGAIN;
    }
    const Int32 status = settlePending((TRUE == wait) ? TRUE : FALSE);
    Semaphore_post(dc.sem);
    return status;
}

/* ------------------------------------------------------------ registration */

DcClientHandle Dc_registerClient(UInt32 nodeNum, Dc_ClientInfo *clientInfo)
{
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    Dc_InputNodeInfo *rec = NULL;
    // The node number has to be that of a client input. Records without a node are passed over, as
    // they are not connected to the graph.
    for (Dc_InputNodeInfo &in : DcInputNode) {
        JORV_assertOr(NULL != in.node, continue);
        if (in.node->nodeNum == nodeNum) {
            rec = &in;
            break;
        }
    }
    // A node has at most one client: a second registration gets NULL and the first stays as it is.
    if ((NULL == rec) || (TRUE == rec->isRegistered) || (NULL == clientInfo)) {
        return NULL;
    }
    JorvDlm_Handle h = JorvDlm_register(rec->dlmClientType, clientInfo->isFbMode, clientInfo->cbFxn, clientInfo->arg);
    if (NULL == h) {
        return NULL;
    }
    // The pointer is kept, not a copy, so clientInfo must stay valid until the client is
    // unregistered; Dc_startClient calls its starting hook through it.
    rec->clientInfo = clientInfo;
    rec->dlmHandle = h;
    rec->isRegistered = TRUE;
    return rec;
}

Int32 Dc_unRegisterClient(DcClientHandle handle)
{
    // A started client is still linked in a list, so it has to be stopped first.
    if ((NULL == handle) || (TRUE == handle->isStarted) || (TRUE == handle->isSwitched) ||
        (TRUE != handle->isRegistered) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    const Int32 status = JorvDlm_unRegister(handle->dlmHandle);
    // The record is cleared only if the list manager let the client go; otherwise the handle stays
    // registered and the call can be repeated.
    if (TRLX_SOK == status) {
        handle->dlmHandle = NULL;
        handle->clientInfo = NULL;
        handle->isRegistered = FALSE;
    }
    return status;
}

Int32 Dc_setDescMem(DcClientHandle handle, const Dc_DescInfo *descInfo)
{
    if ((NULL == handle) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    return JorvDlm_setDescMem(handle->dlmHandle, descInfo);
}

Int32 Dc_clrDescMem(DcClientHandle handle)
{
    if ((NULL == handle) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    return JorvDlm_clrDescMem(handle->dlmHandle);
}

Int32 Dc_updateDescMem(DcClientHandle handle, UInt32 descSet, const Dc_UpdateDescInfo *descInfo)
{
    if ((NULL == handle) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    // No controller lock here, unlike setting and clearing the memory, so an update does not queue
    // behind a start or stop that holds the lock while it waits for a frame boundary.
    return JorvDlm_updateDescMem(handle->dlmHandle, descSet, descInfo);
}

/* ---------------------------------------------------- path information */

namespace {

/* Walks a client's path: which VCOMP input and whether the PIP CIG it
 * passes, and its end nodes. */
struct PathSeen {
    // vcompMain has a meaning only if vcomp is set: FALSE is then the aux input, but without the
    // VCOMP it says nothing.
    Bool vcomp, vcompMain, pipCig;
    UInt32 ends[DC_NUM_OUTPUT_NODES];
    UInt32 numEnds;
};

// Changes nothing but the shared traversal stack, which is why its callers hold the controller
// lock.
PathSeen walkPath(const Dc_InputNodeInfo *in)
{
    PathSeen p = {};
    dcResetStack();
    dcStackPush(in->node);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(1u)) {
        if (DC_NODE_VCOMP == n->nodeNum) {
            Dc_NodeInfo *pred = walkPredecessor();
            JORV_assert(NULL != pred);
            p.vcomp = TRUE;
            p.vcompMain = ((NULL != pred) && (DC_NODE_PRI_MUX == pred->nodeNum)) ? TRUE : FALSE;
        }
        if (DC_NODE_CIG_1 == n->nodeNum) {
            p.pipCig = TRUE;
        }
        if ((0u == n->output.numNodes) && (p.numEnds < DC_NUM_OUTPUT_NODES)) {
            p.ends[p.numEnds++] = n->nodeNum;
        }
    }
    return p;
}

} // namespace

Int32 Dc_getPathInfo(DcClientHandle handle, Dc_PathInfo *pathInfo)
{
    if ((NULL == handle) || (NULL == pathInfo) || (NULL == handle->node) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    (void)JorvUtils_memset(pathInfo, 0u, sizeof(*pathInfo));
    // The record was zeroed before, so a client whose path avoids the VCOMP and the PIP CIG
    // reports them as unavailable. The availability flags are also valid when the call fails
    // further down for lack of an encoder.
    const PathSeen p = walkPath(handle);
    pathInfo->isMainVcompAvail = (p.vcomp && p.vcompMain) ? TRUE : FALSE;
    pathInfo->isAuxVcompAvail = (p.vcomp && !p.vcompMain) ? TRUE : FALSE;
    pathInfo->isPipCigAvail = p.pipCig ? TRUE : FALSE;
    if (0u == p.numEnds) {
        JORV_ERRPRINT("No End Nodes %d", 0);
        return TRLX_EFAIL;
    }
    const Dc_OutputNodeInfo *first = endRecord(p.ends[0]);
    if ((NULL == first) || (NULL == first->vencHandle)) {
        JORV_ERRPRINT("Venc Handle is null");
        return TRLX_EFAIL;
    }
    // The encoders write into the same modeInfo, so with several of them the last one's mode is
    // what the caller sees.
    for (UInt32 k = 0u; k < p.numEnds; k++) {
        const Dc_OutputNodeInfo *r = endRecord(p.ends[k]);
        if (NULL == r) {
            continue;   /* the HD component encoder reports nothing */
        }
        pathInfo->modeInfo.vencId = r->nodeId;
        const Int32 st = r->getMode(r->vencHandle, &pathInfo->modeInfo);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Error from getMode Venc");
            return st;
        }
    }
    return TRLX_SOK;
}

/* --------------------------------------------------- run-time geometry */

Int32 Dc_setRtConfig(DcClientHandle handle, UInt32 descSet, UInt32 rtConfigModule, const Dc_RtConfig *rtConfig)
{
    // Writes geometry into the overlay of one descriptor set. The module must lie on the client's
    // path, which shows in its run-time handle being set by Dc_setInputFrameSize. No lock is taken
    // here; that function calls this one with the controller lock held.
    if ((NULL == handle) || (NULL == rtConfig) || (descSet >= DLM_NUM_DESC_SET)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    const Dc_InitParams &hal = DcCtrlInfo.initParams;
    // Used as a shift: 0 keeps frame lines and 1 halves them for anything not progressive. An
    // input height of 1080 becomes 540 lines per field, while widths and horizontal positions stay
    // unshifted.
    const UInt32 s = (TRLX_SF_PROGRESSIVE == rtConfig->scanFormat) ? 0u : 1u;
    if ((DC_RTCONFIGMODULE_VCOMP == rtConfigModule) && (NULL != handle->rtDlmHandle[0]) &&
        (NULL != hal.halHandle[DC_HAL_VCOMP])) {
        JorvHal_Handle vcomp = hal.halHandle[DC_HAL_VCOMP];
        // The side is read from the input node's priv, without a walk: the table gives AUX, BP0
        // and BP1 a 1 and the other inputs a 0.
        const UInt32 input = (0 != handle->node->priv) ? JORVHAL_VCOMP_SOURCE_AUX : JORVHAL_VCOMP_SOURCE_MAIN;
        JorvHal_VcompInputPathConfig c = {};
        Int32 st = JorvHal_vcompGetInputConfig(vcomp, input, &c);
        if (TRLX_SOK != st) {
            return st;
        }
        // The remaining fields keep what was read. The input is marked enabled here as well, so
        // this overlay does not undo the enable that a start wrote for the same input.
        c.enabled = TRUE;
        c.enableFixedData = FALSE;
        c.numLines = static_cast<UInt16>(rtConfig->inputHeight >> s);
        c.numPix = rtConfig->inputWidth;
        c.clipWindow.skipNumPix = rtConfig->cropStartX;
        c.clipWindow.useNumPix = rtConfig->cropWidth;
        c.clipWindow.skipNumLines = static_cast<UInt16>(rtConfig->cropStartY >> s);
        c.clipWindow.useNumLines = static_cast<UInt16>(rtConfig->cropHeight >> s);
        c.dsplyPos.yOrigin = static_cast<UInt16>(rtConfig->outCropStartY >> s);
        c.dsplyPos.xOrigin = rtConfig->outCropStartX;
        c.startUpHandling = JORVHAL_VCOMP_START_UP_VIDEO_IN_OUT;
        return JorvHal_vcompSetInputConfig(vcomp, input, &c, handle->rtConfigOvlyPtr[0][descSet]);
    }
    if ((DC_RTCONFIGMODULE_CIG == rtConfigModule) && (NULL != handle->rtDlmHandle[1]) &&
        (NULL != hal.halHandle[DC_HAL_CIG])) {
        JorvHal_CigRtConfig c = {rtConfig->outCropStartX, rtConfig->outCropStartY, rtConfig->inputWidth,
                                 static_cast<UInt16>(rtConfig->inputHeight >> s)};
        // The window is checked against the CIG's limits before the overlay is touched, so a
        // refused configuration leaves the earlier one in place.
        if ((c.xPos > JORVHAL_CIG_MAX_PIP_X_POS) || (c.yPos > JORVHAL_CIG_MAX_PIP_Y_POS) ||
            (c.pipWidth > JORVHAL_CIG_MAX_PIP_WIDTH) || (c.pipHeight > JORVHAL_CIG_MAX_PIP_HEIGHT)) {
            return TRLX_EINVALID_PARAMS;
        }
        JORV_assert(NULL != handle->rtConfigOvlyPtr[1][descSet]);
        (void)JorvHal_cigSetRtConfig(hal.halHandle[DC_HAL_CIG], &c, handle->rtConfigOvlyPtr[1][descSet]);
        return TRLX_SOK;
    }
    return TRLX_EINVALID_PARAMS;
}

// Looks up which run-time modules lie on the client's path, attaches their list clients and
// overlays to it and writes the geometry into both descriptor sets. requestFor and
// dcEnableInputPaths use what is attached here, so call it before the start and again after a
// change of routing.
Int32 Dc_setInputFrameSize(DcClientHandle handle, const Dc_RtConfig *rtConfig)
{
    if ((NULL == handle) || (NULL == rtConfig)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    const PathSeen p = walkPath(handle);
    Int32 status = TRLX_SOK;
    struct Entry {
        Bool met;
        UInt32 idx;
        UInt32 module;
    };
    // Entry 0 is the VCOMP and entry 1 the PIP CIG. The same index is used for rtDlmHandle and
    // rtConfigOvlyPtr throughout, so this order must not change. Main and aux VCOMP inputs have
    // separate resources in dc but share entry 0 of the client.
    const Entry entries[2] = {
        {p.vcomp, p.vcompMain ? static_cast<UInt32>(DC_RT_CONFIG_VCOMP_MAIN_IDX) : static_cast<UInt32>(DC_RT_CONFIG_VCOMP_AUX_IDX),
         DC_RTCONFIGMODULE_VCOMP},
        {p.pipCig, DC_RT_CONFIG_CIG_PIP_IDX, DC_RTCONFIGMODULE_CIG},
    };
    for (UInt32 e = 0u; e < 2u; e++) {
        if (!entries[e].met) {
            // A module that is off the path is detached, so that a later start does not link a
            // run-time client left from an earlier routing.
            handle->rtDlmHandle[e] = NULL;
            handle->rtConfigOvlyPtr[e][0] = NULL;
            handle->rtConfigOvlyPtr[e][1] = NULL;
            handle->rtConfigOvlySize[e] = 0u;
            continue;
        }
        const UInt32 idx = entries[e].idx;
        // Has to precede Dc_setRtConfig, which refuses a module whose handle is not set and writes
        // through the overlay pointers stored here.
        handle->rtDlmHandle[e] = dc.rtDlmHandle[idx];
        handle->rtConfigOvlyPtr[e][0] = dc.ovlyPtr[idx][0];
        handle->rtConfigOvlyPtr[e][1] = dc.ovlyPtr[idx][1];
        handle->rtConfigOvlySize[e] = dc.ovlySize[idx];
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            status = Dc_setRtConfig(handle, s, entries[e].module, rtConfig);
        }
    }
    return status;
}
