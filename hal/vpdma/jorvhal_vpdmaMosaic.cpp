/*
 * Mosaic window splitter.
 *
 * Windows are cut into bands at every window top and bottom; with mixed
 * priorities each band is cut where a window of higher priority starts or
 * ends, the parts hidden behind such windows are dropped, and the pieces are
 * ordered row by row, right to left within a row.
 */
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

struct splitterNodeDef {
    UInt32 value;     /* Y for row splitters, X for column splitters */
    UInt32 row;       /* top line of the band (column splitters) */
    UInt32 priority;
    JorvUtils_Node nodesPlaceHolder;
};
static_assert(sizeof(splitterNodeDef) == 28u, "splitter record");

struct splitWindowsNodeDef {
    JorvHal_VpdmaMosaicWinFmt window;
    JorvUtils_Node nodesPlaceHolder;
};
static_assert(sizeof(splitWindowsNodeDef) == 68u, "split window node record");

constexpr UInt32 kKeyScale = 2048u;

splitterNodeDef gSpaceForSplitterList[JORVHAL_VPDMA_MOSAIC_SPLITTER_NODES];
UInt32 gSplitterNodesFreeIndex;
splitWindowsNodeDef gSpaceForSplitWindow[JORVHAL_VPDMA_MOSAIC_SPLITWIN_NODES];
UInt32 gSplitWindowsFreeIndex;
JorvUtils_Handle gYAxisSplitterHndl;
JorvUtils_Handle gXAxisSplitterHndl;
JorvUtils_Handle gYAxisSplitWinListHndl;
JorvUtils_Handle gXAxisSplitWinListHndl;
Semaphore_Handle gGuard;
UInt32 isInitialized;

void resetPools()
{
    gSplitterNodesFreeIndex = 0u;
    gSplitWindowsFreeIndex = 0u;
}

splitterNodeDef *allocateSplitterNode()
{
    if (gSplitterNodesFreeIndex >= JORVHAL_VPDMA_MOSAIC_SPLITTER_NODES) {
        return NULL;
    }
    splitterNodeDef *s = &gSpaceForSplitterList[gSplitterNodesFreeIndex++];
    memset(s, 0, sizeof(*s));
    s->nodesPlaceHolder.data = s;
    return s;
}

splitWindowsNodeDef *allocateSplitWindowNode()
{
    if (gSplitWindowsFreeIndex >= JORVHAL_VPDMA_MOSAIC_SPLITWIN_NODES) {
        return NULL;
    }
    splitWindowsNodeDef *w = &gSpaceForSplitWindow[gSplitWindowsFreeIndex++];
    memset(w, 0, sizeof(*w));
    w->nodesPlaceHolder.data = w;
    return w;
}

inline UInt32 pieceKey(const JorvHal_VpdmaMosaicWinFmt &w) { return (w.startY + 1u) * kKeyScale - w.startX; }

inline void linkPiece(JorvUtils_Handle list, splitWindowsNodeDef *w)
{
    w->nodesPlaceHolder.data = w;
    JorvUtils_linkNodePri(list, &w->nodesPlaceHolder, pieceKey(w->window));
}

inline splitWindowsNodeDef *windowOf(JorvUtils_Node *node)
{
    return (NULL == node) ? NULL : static_cast<splitWindowsNodeDef *>(node->data);
}

/* Takes the head of a priority list off it. */
splitWindowsNodeDef *popHead(JorvUtils_Handle list)
{
    JorvUtils_Node *node = JorvUtils_getHeadNode(list);
    if (NULL == node) {
        return NULL;
    }
    JorvUtils_unLinkNodePri(list, node);
    return windowOf(node);
}

void emptyAllLists()
{
    (void)JorvUtils_unLinkAllNodes(gYAxisSplitterHndl);
    (void)JorvUtils_unLinkAllNodes(gXAxisSplitterHndl);
    (void)JorvUtils_unLinkAllNodes(gYAxisSplitWinListHndl);
    (void)JorvUtils_unLinkAllNodes(gXAxisSplitWinListHndl);
}

/* Window i inside the frame (without wrapping) and starting at an even X. */
Int32 checkWindow(const Jorv_WinFormat &w, UInt32 i, const JorvHal_VpdmaMosaicSplitWinParam *p)
{
    if ((w.winWidth > p->frameWidth) || (w.winStartX > p->frameWidth - w.winWidth) ||
        (w.winHeight > p->frameHeight) || (w.winStartY > p->frameHeight - w.winHeight)) {
        JORV_ERRPRINT("Window %d size > frame size", (int)i);
        return TRLX_EINVALID_PARAMS;
    }
    if (0u != (w.winStartX & 1u)) {
        JORV_ERRPRINT("Window %d should start at even offset\n", (int)i);
        return TRLX_EINVALID_PARAMS;
    }
    return 0;
}

Int32 makeYAxisSplitterList(const Jorv_WinFormat *winFmt, const JorvHal_VpdmaMosaicSplitWinParam *winParam,
                            UInt32 numWindows, JorvUtils_Handle rowList, UInt32 *changeInPri)
{
    *changeInPri = 0u;
    for (UInt32 i = 0u; i < numWindows; i++) {
        const Jorv_WinFormat &w = winFmt[i];
        if (w.priority != winFmt[0].priority) {
            *changeInPri = 1u;
        }
        Int32 status = checkWindow(w, i, winParam);
        if (0 != status) {
            return status;
        }
        splitterNodeDef *top = allocateSplitterNode();
        splitterNodeDef *bottom = allocateSplitterNode();
        if ((NULL == top) || (NULL == bottom)) {
            gSplitterNodesFreeIndex = 0u;
            JORV_ERRPRINT("Could not allocate y splitter");
            return TRLX_EALLOC;
        }
        top->value = w.winStartY;
        top->priority = w.priority;
        bottom->value = w.winStartY + w.winHeight;
        bottom->priority = w.priority;
        (void)JorvUtils_linkUniqePriNode(rowList, &top->nodesPlaceHolder, top->value);
        (void)JorvUtils_linkUniqePriNode(rowList, &bottom->nodesPlaceHolder, bottom->value);
    }
    return 0;
}

Int32 addBand(JorvUtils_Handle bandList, const Jorv_WinFormat &w, UInt32 i, UInt32 y, UInt32 h, UInt32 band)
{
    splitWindowsNodeDef *b = allocateSplitWindowNode();
    if (NULL == b) {
        return TRLX_EALLOC;
    }
    b->window.startX = w.winStartX;
    b->window.width = w.winWidth;
    b->window.startY = y;
    b->window.height = h;
    b->window.bufferOffsetX = 0u;
    b->window.bufferOffsetY = y - w.winStartY;
    b->window.ipWindowFmt = &w;
    b->window.frameIndex = i;
    b->window.priority = w.priority;
    b->window.subWindowInst = band;
    linkPiece(bandList, b);
    return 0;
}

Int32 splitWindowsOnYAxis(const Jorv_WinFormat *winFmt, UInt32 numWindows, JorvUtils_Handle rowList,
                          JorvUtils_Handle bandList)
{
    for (UInt32 i = 0u; i < numWindows; i++) {
        const Jorv_WinFormat &w = winFmt[i];
        UInt32 y = w.winStartY;
        UInt32 h = w.winHeight;
        UInt32 band = 1u;
        JorvUtils_Node *node = JorvUtils_getHeadNode(rowList);
        while ((NULL != node) && (static_cast<splitterNodeDef *>(node->data)->value < y)) {
            node = node->next;
        }
        if (NULL == node) {
            continue;
        }
        if (static_cast<splitterNodeDef *>(node->data)->value != y) {
            return TRLX_EFAIL;
        }
        Bool done = FALSE;
        for (node = node->next; (NULL != node) && !done; node = node->next) {
            UInt32 v = static_cast<splitterNodeDef *>(node->data)->value;
            Int32 status = 0;
            if (y + h > v) {
                status = addBand(bandList, w, i, y, v - y, band);
                h -= v - y;
                y = v;
                band++;
            } else if (y + h == v) {
                status = addBand(bandList, w, i, y, h, band);
                done = TRUE;
            } else {
                return TRLX_EFAIL;
            }
            if (0 != status) {
                return status;
            }
        }
        if (!done) {
            return TRLX_EFAIL;
        }
    }
    return 0;
}

Int32 makeXAxisSplitterList(JorvUtils_Handle bandList, JorvUtils_Handle colList)
{
    for (JorvUtils_Node *node = JorvUtils_getHeadNode(bandList); NULL != node; node = node->next) {
        const JorvHal_VpdmaMosaicWinFmt &b = windowOf(node)->window;
        splitterNodeDef *left = allocateSplitterNode();
        splitterNodeDef *right = allocateSplitterNode();
        if ((NULL == left) || (NULL == right)) {
            gSplitterNodesFreeIndex = 0u;
            return TRLX_EALLOC;
        }
        left->value = b.startX;
        right->value = b.startX + b.width;
        left->row = right->row = b.startY;
        left->priority = right->priority = b.priority;
        (void)JorvUtils_linkUniqePriNode(colList, &left->nodesPlaceHolder, (left->value + 1u) * kKeyScale + left->row);
        (void)JorvUtils_linkUniqePriNode(colList, &right->nodesPlaceHolder,
                                         (right->value + 1u) * kKeyScale + right->row);
    }
    return 0;
}

Int32 addPiece(JorvUtils_Handle pieceList, const JorvHal_VpdmaMosaicWinFmt &band, UInt32 x, UInt32 width)
{
    splitWindowsNodeDef *p = allocateSplitWindowNode();
    if (NULL == p) {
        JORV_ERRPRINT("Out of sub windows ");
        return TRLX_EALLOC;
    }
    p->window = band;
    p->window.startX = x;
    p->window.width = width;
    p->window.bufferOffsetX = band.bufferOffsetX + (x - band.startX);
    p->window.isActualChanReq = 0u;
    linkPiece(pieceList, p);
    return 0;
}

Int32 splitWindowsOnXAxis(JorvUtils_Handle colList, JorvUtils_Handle bandList, JorvUtils_Handle pieceList)
{
    if (0u != JorvUtils_isListEmpty(bandList)) {
        return TRLX_EFAIL;
    }
    splitWindowsNodeDef *bandNode;
    while (NULL != (bandNode = popHead(bandList))) {
        const JorvHal_VpdmaMosaicWinFmt band = bandNode->window;
        const UInt32 x0 = band.startX;
        const UInt32 w = band.width;
        JorvUtils_Node *s = JorvUtils_getHeadNode(colList);
        for (; NULL != s; s = s->next) {
            const splitterNodeDef *sp = static_cast<const splitterNodeDef *>(s->data);
            if (NULL == sp) {
                JORV_ERRPRINT("Splitter node does not ");
                JORV_ERRPRINT("have splitter data");
                return TRLX_EFAIL;
            }
            if ((x0 < sp->value) && (sp->value < x0 + w) && (sp->row == band.startY) && (sp->priority < band.priority)) {
                break;
            }
        }
        if (NULL == s) {
            linkPiece(pieceList, bandNode);
            continue;
        }
        UInt32 x = x0;
        UInt32 r = w;
        for (; (NULL != s) && (0u != r); s = s->next) {
            const splitterNodeDef *sp = static_cast<const splitterNodeDef *>(s->data);
            if ((sp->priority > band.priority) || (sp->row != band.startY)) {
                continue;
            }
            Int32 status = 0;
            if (x + r > sp->value) {
                if (sp->value <= x) {
                    continue;
                }
                status = addPiece(pieceList, band, x, sp->value - x);
                r -= sp->value - x;
                x = sp->value;
            } else if (r == sp->value - x) {
                status = addPiece(pieceList, band, x, r);
                r = 0u;
            }
            if (0 != status) {
                return status;
            }
        }
    }
    return 0;
}

/* Drops the parts of pieces hidden behind pieces of a smaller priority number. */
void removeHiddenPieces(JorvUtils_Handle pieceList)
{
    JorvUtils_Node *a = JorvUtils_getHeadNode(pieceList);
    while (NULL != a) {
        JorvUtils_Node *nextA = a->next;
        const JorvHal_VpdmaMosaicWinFmt &A = windowOf(a)->window;
        JorvUtils_Node *b = a->next;
        Bool removedA = FALSE;
        while ((NULL != b) && (windowOf(b)->window.startY == A.startY)) {
            JorvUtils_Node *nextB = b->next;
            const JorvHal_VpdmaMosaicWinFmt &B = windowOf(b)->window;
            Bool overlap = (A.startX < B.startX + B.width) && (B.startX < A.startX + A.width);
            if (overlap) {
                if (B.priority < A.priority) {
                    nextA = a->next;
                    JorvUtils_unLinkNodePri(pieceList, a);
                    removedA = TRUE;
                    break;
                }
                JorvUtils_unLinkNodePri(pieceList, b);
            }
            b = nextB;
        }
        a = removedA ? nextA : a->next;
    }
}

Int32 determineWindowOrder(JorvUtils_Handle list, JorvHal_VpdmaMosaicSplitWinParam *p)
{
    JORV_assert(NULL != p->splitWindows);
    const Bool perRow = (0u != p->getNoWinsPerRow);
    p->numWindowsFirstRow = 1;
    p->numSplitWindows = 0;
    p->numFreeChans = 0;
    if (perRow) {
        p->numWindowsPerRow[0] = 0;
    }
    p->isDummyNeeded = 0u;
    Int32 freeChan = 0;
    UInt32 row = 0u;
    Bool firstRow = TRUE;

    splitWindowsNodeDef *cur = popHead(list);
    if (NULL == cur) {
        p->numRows = -1;
        return TRLX_EFAIL;
    }
    p->numSplitWindows = 1;
    Int32 inRow = 1;
    const splitWindowsNodeDef *rowFirst = cur;
    UInt32 lastRowStart = 0u;
    Int32 result = 0;
    for (UInt32 k = 0u; NULL != cur; k++) {
        if ((UInt32)p->numSplitWindows > p->maxNumSplitWindows) {
            result = TRLX_ENO_MORE_BUFFERS;
            break;
        }
        splitWindowsNodeDef *next = popHead(list);
        if (NULL == next) {
            cur->window.isActualChanReq = 1u;
            if (freeChan > p->numFreeChans) {
                p->numFreeChans = freeChan;
            }
            if (firstRow) {
                p->numWindowsFirstRow = p->numSplitWindows;
            }
        } else if (next->window.startY == cur->window.startY) {
            p->numSplitWindows++;
            if (firstRow) {
                p->numWindowsFirstRow = p->numSplitWindows;
            }
            cur->window.isActualChanReq = 0u;
            cur->window.freeChanIndex = (UInt32)freeChan;
            freeChan++;
            inRow++;
        } else {
            if (row + 1u >= JORV_CFG_MAX_MULTI_WIN) {
                /* More rows than the caller's per-row array holds: refused. */
                JORV_ERRPRINT("EBADARGS: layout has more than %d rows\n", (int)JORV_CFG_MAX_MULTI_WIN);
                result = TRLX_EINVALID_PARAMS;
                break;
            }
            p->numSplitWindows++;
            if (perRow) {
                p->numWindowsPerRow[row] = inRow;
            }
            cur->window.isActualChanReq = 1u;
            row++;
            if (freeChan > p->numFreeChans) {
                p->numFreeChans = freeChan;
            }
            lastRowStart = k + 1u;
            firstRow = FALSE;
            inRow = 1;
            rowFirst = next;
        }
        if (perRow) {
            p->numWindowsPerRow[row] = inRow;
        }
        JorvHal_VpdmaMosaicWinFmt &out = p->splitWindows[k];
        const JorvHal_VpdmaMosaicWinFmt &in = cur->window;
        out.startX = in.startX;
        out.startY = in.startY;
        out.width = in.width;
        out.height = in.height;
        out.frameIndex = in.frameIndex;
        out.bufferOffsetY = in.bufferOffsetY;
        out.bufferOffsetX = in.bufferOffsetX;
        out.isActualChanReq = in.isActualChanReq;
        out.freeChanIndex = in.freeChanIndex;
        out.ipWindowFmt = in.ipWindowFmt;
        out.subWindowInst = in.subWindowInst;
        out.isLastWin = 0u;
        cur = next;
    }
    if (0 == result) {
        p->splitWindows[lastRowStart].isLastWin = 1u;
        const JorvHal_VpdmaMosaicWinFmt &f = rowFirst->window;
        p->isDummyNeeded = ((f.startX + f.width < p->frameWidth) || (f.startY + f.height < p->frameHeight)) ? 1u : 0u;
    }
    p->numRows = (Int32)row + 1;
    return result;
}

Int32 splitOneWindow(const Jorv_WinFormat &w, JorvHal_VpdmaMosaicSplitWinParam *p)
{
    Int32 status = checkWindow(w, 0u, p);
    if (0 != status) {
        return status;
    }
    p->numFreeChans = 0;
    p->numRows = 1;
    p->numWindowsFirstRow = 1;
    p->numSplitWindows = 1;
    if (0u != p->getNoWinsPerRow) {
        p->numWindowsPerRow[0] = 1;
    }
    if (0u != p->maxNumSplitWindows) {
        JorvHal_VpdmaMosaicWinFmt &out = p->splitWindows[0];
        memset(&out, 0, sizeof(out));
        out.startX = w.winStartX;
        out.startY = w.winStartY;
        out.width = w.winWidth;
        out.height = w.winHeight;
        out.isActualChanReq = 1u;
        out.ipWindowFmt = &w;
        out.frameIndex = 0u;
        out.priority = w.priority;
        out.subWindowInst = 1u;
        out.isLastWin = 1u;
        p->isDummyNeeded = ((w.winStartX + w.winWidth < p->frameWidth) || (w.winStartY + w.winHeight < p->frameHeight))
                               ? 1u
                               : 0u;
    }
    return 0;
}

Int32 splitWindows(const Jorv_MultiWinParams *multiWindows, JorvHal_VpdmaMosaicSplitWinParam *p)
{
    if ((p->frameWidth > JORVHAL_VPDMA_MOSAIC_MAX_FRAME_WIDTH) || (p->frameHeight > JORVHAL_VPDMA_MOSAIC_MAX_FRAME_HEIGHT)) {
        JORV_ERRPRINT("EBADARGS: frame %u x %u too large for a mosaic\n", (unsigned)p->frameWidth,
                      (unsigned)p->frameHeight);
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 numWindows = multiWindows->numWindows;
    if (1u == numWindows) {
        return splitOneWindow(multiWindows->winFmt[0], p);
    }
    UInt32 changeInPri = 0u;
    Int32 result = 0;
    if (0u != numWindows) {
        result = makeYAxisSplitterList(multiWindows->winFmt, p, numWindows, gYAxisSplitterHndl, &changeInPri);
    }
    if ((0 != result) || (0u != JorvUtils_isListEmpty(gYAxisSplitterHndl))) {
        JORV_ERRPRINT("Could not make splitter list");
        /* An empty layout has nothing to split. */
        return (0 != result) ? result : TRLX_EINVALID_PARAMS;
    }
    result = splitWindowsOnYAxis(multiWindows->winFmt, numWindows, gYAxisSplitterHndl, gYAxisSplitWinListHndl);
    if (0 != result) {
        return result;
    }
    if (0u == changeInPri) {
        /* Windows of one priority are taken as not overlapping. */
        return determineWindowOrder(gYAxisSplitWinListHndl, p);
    }
    result = makeXAxisSplitterList(gYAxisSplitWinListHndl, gXAxisSplitterHndl);
    if (0 == result) {
        result = splitWindowsOnXAxis(gXAxisSplitterHndl, gYAxisSplitWinListHndl, gXAxisSplitWinListHndl);
    }
    if (0 == result) {
        removeHiddenPieces(gXAxisSplitWinListHndl);
        result = determineWindowOrder(gXAxisSplitWinListHndl, p);
    }
    return result;
}

void deleteLists()
{
    JorvUtils_Handle *lists[] = {&gXAxisSplitterHndl, &gYAxisSplitterHndl, &gXAxisSplitWinListHndl,
                                 &gYAxisSplitWinListHndl};
    for (JorvUtils_Handle *h : lists) {
        if (NULL != *h) {
            (void)JorvUtils_deleteLinkList(*h);
            *h = NULL;
        }
    }
}

} // namespace

Int32 JorvHal_vpdmaInitMosaic(void)
{
    resetPools();
    if (0u != isInitialized) {
        return TRLX_EUNSUPPORTED_CMD;
    }
    gYAxisSplitterHndl = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY);
    gXAxisSplitterHndl = (NULL != gYAxisSplitterHndl) ? JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY)
                                                      : NULL;
    if (NULL == gXAxisSplitterHndl) {
        JORV_ERRPRINT("Could not create splitter list");
        deleteLists();
        return TRLX_EALLOC;
    }
    gYAxisSplitWinListHndl = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY);
    gXAxisSplitWinListHndl = (NULL != gYAxisSplitWinListHndl)
                                 ? JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY)
                                 : NULL;
    if (NULL == gXAxisSplitWinListHndl) {
        JORV_ERRPRINT("Could not create splitwin list");
        deleteLists();
        return TRLX_EALLOC;
    }
    gGuard = Semaphore_create(1, NULL);
    if (NULL == gGuard) {
        JORV_ERRPRINT("Could not create semaphore");
        deleteLists();
        return TRLX_EALLOC;
    }
    isInitialized = 1u;
    return 0;
}

Int32 JorvHal_mosaicDeInit(void)
{
    if (0u == isInitialized) {
        return TRLX_EUNSUPPORTED_CMD;
    }
    resetPools();
    (void)Semaphore_pend(gGuard, TARNOS_WAIT_FOREVER);
    deleteLists();
    Semaphore_post(gGuard);
    Semaphore_delete(&gGuard);
    gGuard = NULL;
    isInitialized = 0u;
    return 0;
}

Int32 JorvHal_vpdmaSetupMosaicCfg(const Jorv_MultiWinParams *multiWindows,
                                  JorvHal_VpdmaMosaicSplitWinParam *splitWinParam)
{
    JORV_assert(NULL != splitWinParam);
    JORV_assert(NULL != multiWindows);
    if ((NULL == splitWinParam) || (NULL == multiWindows)) {
        return TRLX_EBADARGS;
    }
    JORV_assert(splitWinParam->splitWindows != NULL);
    JORV_assert((0u == multiWindows->numWindows) || (NULL != multiWindows->winFmt));
    JORV_assert((0u == splitWinParam->getNoWinsPerRow) || (splitWinParam->numWindowsPerRow != NULL));
    if ((NULL == splitWinParam->splitWindows) || ((0u != multiWindows->numWindows) && (NULL == multiWindows->winFmt)) ||
        ((0u != splitWinParam->getNoWinsPerRow) && (NULL == splitWinParam->numWindowsPerRow))) {
        return TRLX_EBADARGS;
    }
    /* Before the lock: without initialisation there is no guard to take. */
    if (0u == isInitialized) {
        JORV_ERRPRINT("Not Initialized ");
        return TRLX_EUNSUPPORTED_CMD;
    }
    Tarnos_SemLock lock(gGuard);
    resetPools();
    if ((0u == JorvUtils_isListEmpty(gYAxisSplitterHndl)) || (0u == JorvUtils_isListEmpty(gXAxisSplitterHndl)) ||
        (0u == JorvUtils_isListEmpty(gYAxisSplitWinListHndl)) || (0u == JorvUtils_isListEmpty(gXAxisSplitWinListHndl))) {
        JORV_ERRPRINT("Lists are not clean ");
        return TRLX_EFAIL;
    }
    const Int32 result = splitWindows(multiWindows, splitWinParam);
    emptyAllLists();
    return result;
}
