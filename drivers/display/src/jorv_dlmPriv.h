/*
 * Display list manager internals: list objects, the chain primitives, the
 * reload-rewrite queue and the interrupt handlers.
 */
#ifndef JORV_DLMPRIV_H
#define JORV_DLMPRIV_H

#include "drivers/display/src/jorv_dlm.h"

/* Per-set values of the priorities: client blocks 0..4, control blocks 0..2. */
extern const UInt32 JorvDlmDescNodePriorityTbl[DLM_MAX_DESC_BLOCKS];
extern const UInt32 JorvDlmListCtrlNodePriorityTbl[DLM_NUM_CTRL_BLOCKS];
/* Block 1 of a frame-buffer client runs right after the send interrupt. */
#define DLM_FB_MODE_BLOCK1_PRIORITY (41u)

/* Offsets in a set's control descriptor memory. */
enum {
    DLM_OFF_START_LMFID = 0,
    DLM_OFF_START_SOC = 16,
    DLM_OFF_START_RLD = 32,
    DLM_OFF_SOC = 48,
    DLM_OFF_SI = 64,
    DLM_OFF_CB0_RLD = 80,
    DLM_OFF_LMFID = 96,
    DLM_OFF_CB1_RLD = 112,
    DLM_OFF_SOR = 128,
    DLM_OFF_SOR_RLD = 144,
    DLM_OFF_CB2_RLD = 160,
    DLM_START_BLOCK_SIZE = 48
};

Int32 jorvDlmPrivInit(void);
Int32 jorvDlmPrivDeInit(void);

JorvDlm_List *jorvDlmAllocListObject(UInt8 listNum, UInt32 lmfid, JorvHal_VpdmaChannel socChNum);
Int32 jorvDlmFreeListObject(JorvDlm_List *listObj);
JorvDlm_List *jorvDlmGetListObject(UInt8 listNum);

void jorvDlmLinkListCtrlDesc(JorvDlm_List *listObj);
void jorvDlmUnLinkListCtrlDesc(JorvDlm_List *listObj);
UInt32 jorvDlmLinkClientDesc(JorvDlm_Client *client, UInt32 startIndex);
UInt32 jorvDlmUnlinkClientDesc(JorvDlm_Client *client, UInt32 startIndex);

/* The chain neighbours of a linked block. */
JorvDlm_Node *jorvDlmPrevNode(const JorvDlm_Node *node);
JorvDlm_Node *jorvDlmNextNode(const JorvDlm_Node *node);
/* Rewrites a reload descriptor to hand on to a block. */
void jorvDlmPointReload(Ptr rldDesc, const JorvDlm_Node *to);
/* Takes a linked block out of the chain at once: its predecessor reloads
 * its successor. */
void jorvDlmRemoveNodeNow(JorvDlm_List *listObj, JorvDlm_Node *node);
/* Takes every block of a client out of the chain at once. */
void jorvDlmRemoveClientNow(JorvDlm_List *listObj, JorvDlm_Client *client);
/* Applies and empties set s of the queue. */
void jorvDlmApplyQueue(JorvDlm_List *listObj, UInt32 s);

/* The send interrupt hands its period to the period task. */
void jorvDlmSendInterruptIsr(const UInt32 *eventList, UInt32 numEvents, Ptr arg);
void jorvDlmListCompleteIsr(const UInt32 *eventList, UInt32 numEvents, Ptr arg);
/* One period of a list, in the period task: the queued reloads, the clients'
 * callbacks, the release. */
void jorvDlmRunPeriod(JorvDlm_List *listObj, const JorvDlm_SiEvent *si);
/* The period task's round: every list's waiting send interrupts, in order. */
void jorvDlmRunPendingPeriods(void);
/* Forgets a list's waiting send interrupts (the list is being freed). */
void jorvDlmDropPendingPeriods(JorvDlm_List *listObj);

#endif
