/*
 * Display controller internals: the routing graph, the node operations, the
 * path resources, the input- and output-node records and the controller
 * object. Every change of the graph and every walk over it runs in task
 * context under the controller semaphore (there is one traversal stack).
 */
#ifndef JORV_DCTRLPRIV_H
#define JORV_DCTRLPRIV_H

#include <stddef.h>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "drivers/display/src/jorv_dctrlClient.h"
#include "drivers/display/src/jorv_dctrlDrv.h"
#include "drivers/display/src/jorv_dlm.h"
#include "hal/types/jorvhal.h"
#include "hal/src/jorvhal_csc.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_dctrl.h"
#include "trlx.h"

/* ------------------------------------------------------------- limits */
#define DC_MAX_NODE_SET (5u)
#define DC_NUM_EDGES (41u)
#define DC_NUM_INPUT_NODES (8u)
#define DC_NUM_OUTPUT_NODES (3u)
#define DC_NUM_RESOURCES (6u)
#define DC_NODE_NAME_LEN (20u)
#define DC_NUM_PREDEF_CONFIG (3u)

/* Sizes of the controller's descriptor-memory blocks. */
enum {
    DC_SH_OVLY_MEM_SIZE = 256,
    DC_NONSH_OVLY_MEM_SIZE = 256,
    DC_DESC_MEM_SIZE = 128,
    DC_NUM_SCRATCH = 2,             /* copies of the three scratch blocks */
    DC_RT_CFG_OVLY_MEM_SIZE = 384,
    DC_RT_CFG_DESC_MEM_SIZE = 192,
    DC_RT_OVLY_SIZE_MAX = 64
};

/* Graph nodes without an enumerator of their own. */
enum {
    DC_NODE_AUX_SPLIT = 4,
    DC_NODE_BP0_SPLIT = 5,
    DC_NODE_BP1_SPLIT = 6,
    DC_NODE_CIG_0_SPLIT = 17,
    DC_NODE_CIG_1_SPLIT = 18,
    DC_NODE_G0_SPLIT = 19,
    DC_NODE_G1_SPLIT = 20,
    DC_NODE_G2_SPLIT = 21
};

/* --------------------------------------------------------------- graph */
struct Dc_NodeInfo_t;

/* Overlay memory the node operations append their blocks to. */
typedef struct {
    Ptr shadowRegOvlyMem;
    Ptr nonShadowRegOvlyMem;
    UInt32 shadowConfigOvlySize;
    UInt32 nonShadowConfigOvlySize;
} Dc_MemInfo;

typedef Int32 (*DcSetIoFxnPtr)(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
typedef Int32 (*DcSetModeInfo)(UInt32 nodeNum, const Jorv_DcModeInfo *modeInfo);

typedef struct {
    UInt32 numNodes;
    struct Dc_NodeInfo_t *node[DC_MAX_NODE_SET];
    UInt32 isEnabled[DC_MAX_NODE_SET];
} Dc_NodeSet;

typedef struct Dc_NodeInfo_t {
    UInt32 nodeType;            /* Jorv_DcNodeType */
    Char nodeName[DC_NODE_NAME_LEN];
    UInt32 nodeNum;
    UInt32 isDummy;
    Dc_NodeSet input;
    Dc_NodeSet output;
    UInt32 *ovlyPtr;
    UInt32 ovlySize;
    DcSetIoFxnPtr setInput;
    DcSetIoFxnPtr setOutput;
    DcSetModeInfo setModeInfo;
    Ptr parent;                 /* input- or output-node record */
    Int32 priv;                 /* per kind: mux, blender slot, frame-start event, VCOMP input, CIG flags */
    UInt32 numEnabledInputs;
} Dc_NodeInfo;

typedef struct {
    Dc_NodeInfo *node[DC_MAX_NODES];
    Int32 stNum[DC_MAX_NODES];
    UInt8 isVisited[DC_MAX_NODES];
    Int32 top;
} Dc_Stack;

extern Dc_NodeInfo DcNodes[DC_MAX_NODES];
extern const Jorv_DcEdgeInfo DcEdgeInfo[DC_NUM_EDGES];
extern const Jorv_DcConfig DcPreDefConfig[DC_NUM_PREDEF_CONFIG];
extern Dc_Stack DcStack;

/* The first failure of two steps that both run: an OR or a sum of two
 * statuses is a code neither step gave (-2 | -3 is -1). */
inline Int32 dcFirstFailure(Int32 first, Int32 next) { return (TRLX_SOK != first) ? first : next; }

Dc_NodeInfo *dcGetNodeInfo(UInt32 cnt);
void dcCreateNodeTable(void);
void dcResetStack(void);
void dcStackPush(Dc_NodeInfo *node);
Dc_NodeInfo *dcGetNextTraversedNode(UInt32 isForward);
Int32 dcGetLeafNodes(const Dc_NodeInfo *currNode, UInt32 *endNodes, UInt32 *numNodes);
/* Position of a neighbour in a set, or -1. */
Int32 dcNodeSetIndex(const Dc_NodeSet *set, UInt32 nodeNum);

/* ---------------------------------------------------------- resources */
typedef struct {
    Jrm_Resource resource;
    UInt32 isAllocated;
    UInt32 useCnt;
    UInt32 nodes[5];
    UInt32 numNodes;
} Dc_ResMngr;

extern Dc_ResMngr DcResMngr[DC_NUM_RESOURCES];

Int32 dcAllocResource(UInt32 nodeNum);
Int32 dcDeAllocResource(UInt32 nodeNum);
Int32 dcAllocEdgeResource(const Jorv_DcEdgeInfo *edgeInfo);
Int32 dcDeAllocEdgeResource(const Jorv_DcEdgeInfo *edgeInfo);
/* Puts every resource record back to its initial state (held uses dropped). */
void dcResetResources(void);

/* ------------------------------------------------------ client records */
struct Dc_DisplayCtrlInfo_t;

typedef struct Dc_InputNodeInfo_t {
    Dc_NodeInfo *node;
    UInt32 isStarted;
    UInt32 isSwitched;
    UInt32 isRegistered;
    Dc_ClientInfo *clientInfo;
    JorvDlm_Handle dlmHandle;
    JorvDlm_Handle rtDlmHandle[2];
    Ptr rtConfigOvlyPtr[2][2];
    UInt32 rtConfigOvlySize[2];
    struct Dc_DisplayCtrlInfo_t *dcCtrlInfo;
    JorvDlm_ClientType dlmClientType;
    UInt32 numDlmStartClient;
} Dc_InputNodeInfo;

typedef Int32 (*DcGetModeFromVenc)(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
typedef Int32 (*DcSetModeToVenc)(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
typedef Int32 (*DcStartVenc)(JorvHal_Handle handle);
typedef Int32 (*DcStopVenc)(JorvHal_Handle handle);
typedef Int32 (*DcIoctlVenc)(JorvHal_Handle handle, UInt32 cmd, Ptr args, Ptr status);
typedef void (*DcGetOutputFrmVenc)(JorvHal_Handle handle, Jorv_DcOutputInfo *output);
typedef Int32 (*DcSetOutputToVenc)(JorvHal_Handle handle, Jorv_DcOutputInfo *output);
typedef Int32 (*DcResetVenc)(JorvHal_Handle handle);

typedef struct {
    Dc_NodeInfo *node;
    UInt32 nodeId;              /* encoder id */
    JorvHal_Handle vencHandle;
    Jorv_DcModeInfo modeInfo;
    UInt8 listNum;
    UInt32 isListAllocated;
    JorvHal_JorvClkcModule clkcModule;
    DcGetModeFromVenc getMode;
    DcSetModeToVenc setMode;
    DcStartVenc startVenc;
    DcStopVenc stopVenc;
    DcIoctlVenc controlVenc;
    UInt32 lmFidNum;
    JorvHal_VpdmaChannel freeClientNum;
    UInt32 isVencStarted;
    JorvHal_JorvVencOutPixClk vencOutPixClk;
    DcGetOutputFrmVenc getOutput;
    DcSetOutputToVenc setOutput;
    DcResetVenc resetVenc;
    UInt32 vencClkSrc;          /* Jorv_DcVencClkSrcSel last recorded */
} Dc_OutputNodeInfo;

extern Dc_InputNodeInfo DcInputNode[DC_NUM_INPUT_NODES];
extern Dc_OutputNodeInfo DcOutputNode[DC_NUM_OUTPUT_NODES];

/* ------------------------------------------------------ controller */
typedef enum {
    DC_RT_CONFIG_VCOMP_MAIN_IDX = 0,
    DC_RT_CONFIG_VCOMP_AUX_IDX = 1,
    DC_RT_CONFIG_CIG_PIP_IDX = 2,
    DC_RT_CONFIG_NUM_IDX = 3
} Dc_RtNodeIdx;

typedef struct Dc_DisplayCtrlInfo_t {
    const Jorv_DcConfig *predefConfig;
    UInt32 tiedVencs;
    Dc_InitParams initParams;
    JorvDlm_Handle dlmClientCtrlHandle;
    JorvDlm_Handle rtDlmHandle[DC_RT_CONFIG_NUM_IDX];
    Ptr ovlyPtr[DC_RT_CONFIG_NUM_IDX][DLM_NUM_DESC_SET];
    UInt32 ovlySize[DC_RT_CONFIG_NUM_IDX];
    Semaphore_Handle sem;
    Semaphore_Handle isrWaitSem;
    Jem_Handle vemHandle;
    UInt32 openCnt;
    Jorv_CscConfig sdCscConfig;
    Jorv_CscConfig hdcompCscConfig;
    Jorv_CscConfig vcompCscConfig;
    /* CSC coefficients copied from the create arguments (no host pointer
     * is kept): the settings above point here when they carry a set. */
    Jorv_CscCoeff sdCscCoeff;
    Jorv_CscCoeff hdcompCscCoeff;
    Jorv_CscCoeff vcompCscCoeff;
    /* Path-resource uses taken by creates' configurations (HD0 and HD1
     * paths); the last delete gives back exactly these. */
    UInt32 createVcompUses;
    UInt32 createPipCigUses;
    UInt32 isRegistered;        /* DCtrlOps is registered with the driver manager */
    /* Raised by a start or stop before its request and dropped after its
     * wait: a post of isrWaitSem counts only while it is up. */
    volatile UInt32 isWaiting;
    /* Start and stop alternate between two copies of their scratch blocks:
     * the hardware may still fetch the previous operation's set 1 block 3
     * while the next one is built. */
    UInt32 scratchIdx;
    /* What a start or stop whose wait timed out left with its list: the
     * request completes at the list's frame boundaries whenever they come,
     * and the next start, stop or settle finishes it (Dc_settleClient). */
    struct {
        UInt32 ticks;           /* ten periods of the list's encoder */
        UInt32 release;         /* a last client's stop: the list goes back once run out */
        UInt8 listNum;
        UInt32 lmFidNum;
        JorvHal_VpdmaChannel freeClientNum;
        UInt32 ends[DC_NUM_OUTPUT_NODES];
        UInt32 numEnds;
    } pending;
} Dc_DisplayCtrlInfo;

extern Dc_DisplayCtrlInfo DcCtrlInfo;
extern Ptr gDcShOvlyMem;
extern Ptr gDcNonShOvlyMem;
extern Ptr gDcDescMem;
extern Ptr gDcRtCfgOvlyMem;
extern Ptr gDcRtCfgDescMem;

Tdrv_Handle Jorv_dcCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                          const TRLX_DrvCbParams *cbParams);
Int32 Jorv_dcDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_dcControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
void dcCompErrCallback(const UInt32 *event, UInt32 numEvents, Ptr arg);
Int32 dcFormMesh(Dc_DisplayCtrlInfo *dcCtrlInfo, const Jorv_DcEdgeInfo *edgeInfo, UInt32 numEdges, UInt32 isEnabled);
Int32 dcCtrlNodeInput(Dc_DisplayCtrlInfo *dcCtrlInfo, const Jorv_DcNodeInput *nodeInput);

/* ------------------------------------------- hardware configuration */
Int32 dcMuxSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcMuxSetOutput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcMuxSetModeInfo(UInt32 nodeNum, const Jorv_DcModeInfo *modeInfo);
Int32 dcVcompSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcVcompSetOutput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcVcompSetModeInfo(UInt32 nodeNum, const Jorv_DcModeInfo *modeInfo);
Int32 dcCigSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcCigSetOutput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcCigSetModeInfo(UInt32 nodeNum, const Jorv_DcModeInfo *modeInfo);
Int32 dcCompSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcCompSetOutput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo);
Int32 dcCompSetModeInfo(UInt32 nodeNum, const Jorv_DcModeInfo *modeInfo);
/* Hands the mode of an encoder to the nodes of the paths that reach it. */
void dcSetModeAlongPath(const Dc_OutputNodeInfo *outNode);
/* The create arguments, already copied and checked. */
Int32 dcConfigHal(const Jorv_DcCreateConfig *createConfig);
Int32 dcConfigVcomp(const Jorv_DcVcompConfig *vConfig);
Int32 dcConfigCigMain(const Jorv_DcCigMainConfig *cigMainConfig);
Int32 dcConfigCigAux(const Jorv_DcCigPipConfig *cigPipConfig);

/* ------------------------------------------------- run-time settings */
Int32 dcVcompSetRtConfig(const Dc_InitParams *initParams, const Jorv_DcVcompRtConfig *rt);
Int32 dcVcompGetRtConfig(const Dc_InitParams *initParams, Jorv_DcVcompRtConfig *rt);
Int32 dcCompSetRtConfig(const Dc_InitParams *initParams, const Jorv_DcCompRtConfig *rt);
Int32 dcCompGetRtConfig(const Dc_InitParams *initParams, Jorv_DcCompRtConfig *rt);
Int32 dcCigSetRtConfig(const Dc_InitParams *initParams, const Jorv_DcCigRtConfig *rt);
Int32 dcCigGetRtConfig(const Dc_InitParams *initParams, Jorv_DcCigRtConfig *rt);

/* ---------------------------------------------- encoders and clients */
Int32 dcConfigVencMode(const Jorv_DcVencInfo *vencInfo);
Int32 dcGetVencMode(Dc_DisplayCtrlInfo *dcCtrlInfo, Jorv_DcVencInfo *vencInfo);
Int32 dcDisableVenc(Dc_DisplayCtrlInfo *dcCtrlInfo, UInt32 vencs);
UInt32 dcIsInputNodeStarted(UInt32 nodeNum);
/* The output record of an encoder id (nodeId equal), or NULL. */
Dc_OutputNodeInfo *dcGetOutputNode(UInt32 vencId);
Int32 dcSetVencClkSrc(Dc_DisplayCtrlInfo *dcCtrlInfo, const Jorv_DcVencClkSrc *clkSrc);
/* Programs a clock source whatever is recorded (initialisation). */
Int32 dcProgramVencClkSrc(Dc_OutputNodeInfo *outNode, UInt32 clkSrc);
Int32 dcDlmClientCallBack(UInt32 curSet, UInt32 timeStamp, Ptr arg);
Int32 dcCreateRtConfigOverlay(void);
Int32 dcAllocFreeClient(JorvHal_VpdmaChannel *freeClientNum);
Int32 dcReleaseFreeClient(JorvHal_VpdmaChannel freeClientNum);
Int32 dcEnableInputPaths(Dc_InputNodeInfo *inputNode, UInt32 *endNodes, UInt32 *numEndNodes, UInt32 isEnable);
extern const JorvHal_VpdmaChannel DcFreeClientNum[3];
extern UInt32 DcFreeClientFlag[3];

#endif
