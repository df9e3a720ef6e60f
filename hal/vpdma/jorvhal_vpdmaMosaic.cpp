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
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

// One cut position. Splitters from the Y pass leave row at 0 from the pool's memset, while those
// from the X pass carry the band's top line, so that a column edge only cuts bands of its own row.
// A smaller priority number means a window further in front.
struct splitterNodeDef {
    UInt32 value;     /* Y for row splitters, X for column splitters */
    UInt32 row;       /* top line of the band (column splitters) */
    UInt32 priority;
};
static_assert(sizeof(splitterNodeDef) == 12u, "splitter record");

// Weight of the major coordinate in a list key. Keys sort correctly and stay distinct only while
// the minor coordinate is below 2048: X in piece keys, the row in column splitter keys.
constexpr UInt32 kKeyScale = 2048u;

/* Pool entries in the order of their keys, as a priority list keeps them:
 * an entry goes after every entry of a lower or equal key; a unique list
 * leaves out an entry whose key it holds. The insert looks from where the
 * last one went: windows mostly come in order (left to right, which is right
 * to left in a row of pieces), so a layout of n windows takes about n steps,
 * not n squared. An entry dropped from the middle is NULL until the list is
 * compacted. */
template <typename T, UInt32 N>
struct OrderedList {
    struct Entry {
        UInt32 key;
        T *item;
    };
    Entry e[N];
    UInt32 num;
    UInt32 last;

    // Only the counters are reset. Old entries stay in e, so nothing at or beyond num may be read.
    void clear()
    {
        num = 0u;
        last = 0u;
    }
    // Entries with equal keys keep their order of insertion in a list that isn't unique. With keys
    // 10, 20, 30 and last at 2, a new 20 stops at index 2: a unique list then finds the 20 at
    // index 1 and leaves the item out, any other list moves 30 up and stores the new 20 before it.
    void insert(T *item, UInt32 key, Bool unique)
    {
        /* Past every lower or equal key, then back before every higher one:
         * the place whatever the start, the entries being in order. */
        UInt32 at = (last < num) ? last : num;
        while ((at < num) && (e[at].key <= key)) {
            at++;
        }
        while ((at > 0u) && (e[at - 1u].key > key)) {
            at--;
        }
        if (unique && (at > 0u) && (e[at - 1u].key == key)) {
            return;
        }
        /* Each pool entry joins a list once: the pool's size bounds it. */
        JORV_assertOr(num < N, return);
        // Moves from the top end down, so that each entry is copied before its slot is
        // overwritten.
        for (UInt32 i = num; i > at; i--) {
            e[i] = e[i - 1u];
        }
        e[at].key = key;
        e[at].item = item;
        num++;
        last = at;
    }
    // Gives NULL for an entry that was dropped and not yet compacted. The index is not checked
    // against num, so callers test it first.
    T *at(UInt32 i) const { return e[i].item; }
    /* The index of the first entry after i still in the list (num: none). */
    UInt32 after(UInt32 i) const
    {
        for (i++; (i < num) && (NULL == e[i].item); i++) {
        }
        return i;
    }
    // Closes the gaps in place and keeps the order. n never passes i, so no entry is overwritten
    // before it has been looked at. last may now lie beyond num, which insert allows for by
    // starting at num instead.
    void compact()
    {
        UInt32 n = 0u;
        for (UInt32 i = 0u; i < num; i++) {
            if (NULL != e[i].item) {
                e[n++] = e[i];
            }
        }
        num = n;
    }
};

typedef OrderedList<splitterNodeDef, JORVHAL_VPDMA_MOSAIC_SPLITTER_NODES> SplitterList;
typedef OrderedList<JorvHal_VpdmaMosaicWinFmt, JORVHAL_VPDMA_MOSAIC_SPLITWIN_NODES> PieceList;

// Both pools are handed out from the front by a free index, and single nodes are not given back.
// The Y and X splitters share this pool, and a splitter left out of a unique list as a duplicate
// still uses up its node.
splitterNodeDef gSpaceForSplitterList[JORVHAL_VPDMA_MOSAIC_SPLITTER_NODES];
UInt32 gSplitterNodesFreeIndex;
// Shared by the bands of the Y pass and the pieces of the X pass. A band that is cut keeps its
// node, so its pieces come on top of it in the count.
JorvHal_VpdmaMosaicWinFmt gSpaceForSplitWindow[JORVHAL_VPDMA_MOSAIC_SPLITWIN_NODES];
UInt32 gSplitWindowsFreeIndex;
SplitterList gYAxisSplitters;
SplitterList gXAxisSplitters;
PieceList gYAxisSplitWins;
PieceList gXAxisSplitWins;
Semaphore_Handle gGuard;
UInt32 isInitialized;

// Has to come before a new split: it makes all nodes available again, and the lists must be
// emptied with them, or they would still point to nodes about to be reused.
void resetPools()
{
    gSplitterNodesFreeIndex = 0u;
    gSplitWindowsFreeIndex = 0u;
    gYAxisSplitters.clear();
    gXAxisSplitters.clear();
    gYAxisSplitWins.clear();
    gXAxisSplitWins.clear();
}

// The node is zeroed and remains usable until the next resetPools; NULL means the pool is used up.
splitterNodeDef *allocateSplitterNode()
{
    if (gSplitterNodesFreeIndex >= JORVHAL_VPDMA_MOSAIC_SPLITTER_NODES) {
        return NULL;
    }
    splitterNodeDef *s = &gSpaceForSplitterList[gSplitterNodesFreeIndex++];
    memset(s, 0, sizeof(*s));
    return s;
}

JorvHal_VpdmaMosaicWinFmt *allocateSplitWindowNode()
{
    if (gSplitWindowsFreeIndex >= JORVHAL_VPDMA_MOSAIC_SPLITWIN_NODES) {
        return NULL;
    }
    JorvHal_VpdmaMosaicWinFmt *w = &gSpaceForSplitWindow[gSplitWindowsFreeIndex++];
    memset(w, 0, sizeof(*w));
    return w;
}

// Row first, then falling X. Start (0, 0) gives 2048 and start (960, 0) gives 1088, so the right
// one comes first; (1918, 1) gives 4096 - 1918 = 2178, still after the whole of row 0. The + 1
// keeps the subtraction from wrapping in row 0.
inline UInt32 pieceKey(const JorvHal_VpdmaMosaicWinFmt &w) { return (w.startY + 1u) * kKeyScale - w.startX; }

// Not unique: overlapping windows can have pieces with the same start, and both must stay in the
// list until removeHiddenPieces has compared their priorities.
inline void linkPiece(PieceList &list, JorvHal_VpdmaMosaicWinFmt *w) { list.insert(w, pieceKey(*w), FALSE); }

/* Window i inside the frame (without wrapping) and starting at an even X. */
Int32 checkWindow(const Jorv_WinFormat &w, UInt32 i, const JorvHal_VpdmaMosaicSplitWinParam *p)
{
    // Each size is tested before it is subtracted, so the unsigned differences can't wrap. In a
    // frame 1920 wide, a window of width 960 may start at 960 at the latest.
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

// Collects the distinct tops and bottoms of all windows in rising order and validates each window
// on the way. changeInPri becomes 1 as soon as one window differs in priority from the first,
// which decides in splitWindows whether the X pass is run.
Int32 makeYAxisSplitterList(const Jorv_WinFormat *winFmt, const JorvHal_VpdmaMosaicSplitWinParam *winParam,
                            UInt32 numWindows, SplitterList &rowList, UInt32 *changeInPri)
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
        // The first line below the window, so a window directly underneath has the same value as
        // its top and the two share one splitter.
        bottom->value = w.winStartY + w.winHeight;
        bottom->priority = w.priority;
        rowList.insert(top, top->value, TRUE);
        rowList.insert(bottom, bottom->value, TRUE);
    }
    return 0;
}

// Makes the band of window i from line y with height h and links it in output order. TRLX_EALLOC
// means that the piece pool is used up.
Int32 addBand(PieceList &bandList, const Jorv_WinFormat &w, UInt32 i, UInt32 y, UInt32 h, UInt32 band)
{
    JorvHal_VpdmaMosaicWinFmt *b = allocateSplitWindowNode();
    if (NULL == b) {
        return TRLX_EALLOC;
    }
    b->startX = w.winStartX;
    b->width = w.winWidth;
    b->startY = y;
    b->height = h;
    b->bufferOffsetX = 0u;
    b->bufferOffsetY = y - w.winStartY;
    // Points into the caller's window array. The pointer is passed on to the output, so that array
    // must stay in place for as long as the result is used.
    b->ipWindowFmt = &w;
    b->frameIndex = i;
    b->priority = w.priority;
    b->subWindowInst = band;
    linkPiece(bandList, b);
    return 0;
}

Int32 splitWindowsOnYAxis(const Jorv_WinFormat *winFmt, UInt32 numWindows, const SplitterList &rowList,
                          PieceList &bandList)
{
    UInt32 prevTop = 0u;
    for (UInt32 i = 0u; i < numWindows; i++) {
        const Jorv_WinFormat &w = winFmt[i];
        UInt32 y = w.winStartY;
        UInt32 h = w.winHeight;
        UInt32 band = 1u;
        /* The first splitter not above the window (the values are unique
         * and rising): mostly the one of the window before. */
        UInt32 r = prevTop;
        if ((r >= rowList.num) || (rowList.at(r)->value != y)) {
            // Binary search for the first value not below y. r only moves past values that are
            // smaller, and n only down to values that are not.
            r = 0u;
            UInt32 n = rowList.num;
            while (r < n) {
                const UInt32 mid = r + ((n - r) / 2u);
                if (rowList.at(mid)->value < y) {
                    r = mid + 1u;
                } else {
                    n = mid;
                }
            }
        }
        prevTop = r;
        if (r == rowList.num) {
            continue;
        }
        if (rowList.at(r)->value != y) {
            return TRLX_EFAIL;
        }
        Bool done = FALSE;
        // Starts at the splitter after the window's top. y and h always describe the part still to
        // be cut, so y + h stays at the window's bottom.
        for (r++; (r < rowList.num) && !done; r++) {
            UInt32 v = rowList.at(r)->value;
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
                // The next splitter lies below the window's bottom, so the bottom was not met. A
                // window of height 0 ends here too, since its top and bottom are one splitter, or
                // at the test of done if no splitter follows.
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

// Enters the left and right edge of each band, with its row and priority. Two nodes are taken per
// band, not per window, so a window cut into three bands needs six here.
Int32 makeXAxisSplitterList(const PieceList &bandList, SplitterList &colList)
{
    for (UInt32 k = 0u; k < bandList.num; k++) {
        const JorvHal_VpdmaMosaicWinFmt &b = *bandList.at(k);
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
        // Sorts by X first and by row second, so splitWindowsOnXAxis meets the edges of one row
        // from left to right. The same X in two rows gives two entries: X 960 has the key 1968398
        // in row 270 and 1968668 in row 540.
        colList.insert(left, (left->value + 1u) * kKeyScale + left->row, TRUE);
        colList.insert(right, (right->value + 1u) * kKeyScale + right->row, TRUE);
    }
    return 0;
}

// Copies the band and narrows it to the columns from x on. The offset into the window's picture
// grows by the distance from the band's left edge, while the vertical values, window and band
// number carry over from the copy.
Int32 addPiece(PieceList &pieceList, const JorvHal_VpdmaMosaicWinFmt &band, UInt32 x, UInt32 width)
{
    JorvHal_VpdmaMosaicWinFmt *p = allocateSplitWindowNode();
    if (NULL == p) {
        JORV_ERRPRINT("Out of sub windows ");
        return TRLX_EALLOC;
    }
    *p = band;
    p->startX = x;
    p->width = width;
    p->bufferOffsetX = band.bufferOffsetX + (x - band.startX);
    p->isActualChanReq = 0u;
    linkPiece(pieceList, p);
    return 0;
}

// Cuts bands at the edges of windows in front of them. Take a band of priority 2 from X 0 to 1000
// and a window of priority 1 from 400 to 600 in the same row: the pieces are 0-400, 400-600 and
// 600-1000, and the middle one, lying wholly behind the window, is left for removeHiddenPieces to
// drop.
Int32 splitWindowsOnXAxis(const SplitterList &colList, const PieceList &bandList, PieceList &pieceList)
{
    if (0u == bandList.num) {
        return TRLX_EFAIL;
    }
    for (UInt32 k = 0u; k < bandList.num; k++) {
        JorvHal_VpdmaMosaicWinFmt *bandNode = bandList.at(k);
        const JorvHal_VpdmaMosaicWinFmt band = *bandNode;
        const UInt32 x0 = band.startX;
        const UInt32 w = band.width;
        UInt32 s = 0u;
        for (; s < colList.num; s++) {
            const splitterNodeDef *sp = colList.at(s);
            // Looks for an edge strictly inside the band that belongs to a smaller priority
            // number. An edge on the band's own border, or one of an equal or larger number, is no
            // reason to start cutting.
            if ((x0 < sp->value) && (sp->value < x0 + w) && (sp->row == band.startY) && (sp->priority < band.priority)) {
                break;
            }
        }
        if (s == colList.num) {
            // An uncut band goes into the second list as the same node, not a copy, which saves a
            // pool entry.
            linkPiece(pieceList, bandNode);
            continue;
        }
        // x is the left end of the rest and r its width. In the example the rest goes from (0,
        // 1000) to (400, 600), then (600, 400), and the band's own right edge at 1000 closes it
        // with r at 0.
        UInt32 x = x0;
        UInt32 r = w;
        for (; (s < colList.num) && (0u != r); s++) {
            const splitterNodeDef *sp = colList.at(s);
            // Edges of windows further behind don't cut this band. Those of equal priority do
            // pass, since the band's own right edge is among them.
            if ((sp->priority > band.priority) || (sp->row != band.startY)) {
                continue;
            }
            Int32 status = 0;
            if (x + r > sp->value) {
                // An edge at or before x has nothing left of it to cut off; going on would give an
                // empty or wrapped width.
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
void removeHiddenPieces(PieceList &pieceList)
{
    UInt32 a = 0u;
    while (a < pieceList.num) {
        UInt32 nextA = pieceList.after(a);
        const JorvHal_VpdmaMosaicWinFmt &A = *pieceList.at(a);
        UInt32 b = pieceList.after(a);
        Bool removedA = FALSE;
        // The list is sorted by row, so the first piece with another startY ends the search.
        // Heights need no comparison, as all pieces of a row are equally high.
        while ((b < pieceList.num) && (pieceList.at(b)->startY == A.startY)) {
            const UInt32 nextB = pieceList.after(b);
            const JorvHal_VpdmaMosaicWinFmt &B = *pieceList.at(b);
            // Both ranges exclude their right end: pieces 0-400 and 400-600 touch but don't
            // overlap.
            Bool overlap = (A.startX < B.startX + B.width) && (B.startX < A.startX + A.width);
            if (overlap) {
                if (B.priority < A.priority) {
                    nextA = pieceList.after(a);
                    pieceList.e[a].item = NULL;
                    removedA = TRUE;
                    break;
                }
                // Also reached with equal priorities, where the piece that comes first in the list
                // stays.
                pieceList.e[b].item = NULL;
            }
            b = nextB;
        }
        a = removedA ? nextA : pieceList.after(a);
    }
    pieceList.compact();
}

// Walks the sorted list once, copies the pieces to the caller's array and fills in the row and
// channel figures. A piece can only be completed when its successor is known, because the last
// piece of a row, the leftmost, gets isActualChanReq and the others get a freeChanIndex.
Int32 determineWindowOrder(const PieceList &list, JorvHal_VpdmaMosaicSplitWinParam *p)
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

    UInt32 taken = 0u;
    JorvHal_VpdmaMosaicWinFmt *cur = (taken < list.num) ? list.at(taken++) : NULL;
    if (NULL == cur) {
        p->numRows = -1;
        return TRLX_EFAIL;
    }
    // Counts the current piece before it is written, so at the top of the loop it equals k + 1.
    p->numSplitWindows = 1;
    Int32 inRow = 1;
    const JorvHal_VpdmaMosaicWinFmt *rowFirst = cur;
    UInt32 lastRowStart = 0u;
    Int32 result = 0;
    for (UInt32 k = 0u; NULL != cur; k++) {
        // Stops before splitWindows[k] would be written beyond the caller's array. The count
        // returned is then one above the limit, not the number of entries the layout would need.
        if ((UInt32)p->numSplitWindows > p->maxNumSplitWindows) {
            result = TRLX_ENO_MORE_BUFFERS;
            break;
        }
        JorvHal_VpdmaMosaicWinFmt *next = (taken < list.num) ? list.at(taken++) : NULL;
        if (NULL == next) {
            cur->isActualChanReq = 1u;
            if (freeChan > p->numFreeChans) {
                p->numFreeChans = freeChan;
            }
            if (firstRow) {
                p->numWindowsFirstRow = p->numSplitWindows;
            }
        } else if (next->startY == cur->startY) {
            p->numSplitWindows++;
            if (firstRow) {
                p->numWindowsFirstRow = p->numSplitWindows;
            }
            cur->isActualChanReq = 0u;
            cur->freeChanIndex = (UInt32)freeChan;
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
            cur->isActualChanReq = 1u;
            row++;
            if (freeChan > p->numFreeChans) {
                p->numFreeChans = freeChan;
            }
            // The next piece is written at k + 1 and opens a new row. After the last change of row
            // this is the index of the bottom row's first piece.
            lastRowStart = k + 1u;
            firstRow = FALSE;
            inRow = 1;
            rowFirst = next;
        }
        if (perRow) {
            // Written for every piece, so the current row's count is up to date even if the loop
            // stops early. After a change of row it sets the new row to 1.
            p->numWindowsPerRow[row] = inRow;
        }
        JorvHal_VpdmaMosaicWinFmt &out = p->splitWindows[k];
        const JorvHal_VpdmaMosaicWinFmt &in = *cur;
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
        // Marks the first, rightmost piece of the last row, not the last entry of the array.
        p->splitWindows[lastRowStart].isLastWin = 1u;
        const JorvHal_VpdmaMosaicWinFmt &f = *rowFirst;
        // Looks at the rightmost piece of the last row: 0 only if it reaches the frame's bottom
        // right corner. In a frame of 1920 x 1080, a piece at (960, 540) of 960 x 540 gives 0;
        // with width 900 it ends at 1860 and gives 1.
        p->isDummyNeeded = ((f.startX + f.width < p->frameWidth) || (f.startY + f.height < p->frameHeight)) ? 1u : 0u;
    }
    p->numRows = (Int32)row + 1;
    return result;
}

// A single window has nothing to be cut by, so it becomes one piece in one row without using the
// pools or lists. It must pass the same checks as the windows of a larger layout.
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
    // Comes before any list is built, as the limits on the frame, together with checkWindow, bound
    // the coordinates that go into the keys.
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
        result = makeYAxisSplitterList(multiWindows->winFmt, p, numWindows, gYAxisSplitters, &changeInPri);
    }
    if ((0 != result) || (0u == gYAxisSplitters.num)) {
        JORV_ERRPRINT("Could not make splitter list");
        /* An empty layout has nothing to split. */
        return (0 != result) ? result : TRLX_EINVALID_PARAMS;
    }
    result = splitWindowsOnYAxis(multiWindows->winFmt, numWindows, gYAxisSplitters, gYAxisSplitWins);
    if (0 != result) {
        return result;
    }
    if (0u == changeInPri) {
        /* Windows of one priority are taken as not overlapping. */
        return determineWindowOrder(gYAxisSplitWins, p);
    }
    // Runs on the bands, not the windows, so that each edge is tied to one row. Hidden pieces must
    // be gone before determineWindowOrder, which counts and numbers whatever is in the list.
    result = makeXAxisSplitterList(gYAxisSplitWins, gXAxisSplitters);
    if (0 == result) {
        result = splitWindowsOnXAxis(gXAxisSplitters, gYAxisSplitWins, gXAxisSplitWins);
    }
    if (0 == result) {
        removeHiddenPieces(gXAxisSplitWins);
        result = determineWindowOrder(gXAxisSplitWins, p);
    }
    return result;
}

} // namespace

Int32 JorvHal_vpdmaInitMosaic(void)
{
    resetPools();
    if (0u != isInitialized) {
        return TRLX_EUNSUPPORTED_CMD;
    }
    // The count of 1 lets one caller in at a time.
    gGuard = Semaphore_create(1, NULL);
    if (NULL == gGuard) {
        JORV_ERRPRINT("Could not create semaphore");
        return TRLX_EALLOC;
    }
    // Set only once the guard exists, so after a failed create the call can be repeated.
    isInitialized = 1u;
    return 0;
}

Int32 JorvHal_mosaicDeInit(void)
{
    if (0u == isInitialized) {
        return TRLX_EUNSUPPORTED_CMD;
    }
    resetPools();
    /* Waits for a split in progress. */
    (void)Semaphore_pend(gGuard, TARNOS_WAIT_FOREVER);
    Semaphore_post(gGuard);
    Semaphore_delete(&gGuard);
    gGuard = NULL;
    isInitialized = 0u;
    return 0;
}

// Fills splitWinParam with the pieces of the layout. The pools and lists are shared by all
// callers, so the results are copied out to the caller's array before the return, and the next
// call may reuse every node.
Int32 JorvHal_vpdmaSetupMosaicCfg(const Jorv_MultiWinParams *multiWindows,
                                  JorvHal_VpdmaMosaicSplitWinParam *splitWinParam)
{
    JORV_assert(NULL != splitWinParam);
    JORV_assert(NULL != multiWindows);
    JORV_assert(splitWinParam->splitWindows != NULL);
    JORV_assert((0u == multiWindows->numWindows) || (NULL != multiWindows->winFmt));
    JORV_assert((0u == splitWinParam->getNoWinsPerRow) || (splitWinParam->numWindowsPerRow != NULL));
    /* Before the lock: without initialisation there is no guard to take. */
    if (0u == isInitialized) {
        JORV_ERRPRINT("Not Initialized ");
        return TRLX_EUNSUPPORTED_CMD;
    }
    // Taken before resetPools, since the reset would otherwise pull the nodes from under a split
    // running in another task.
    Tarnos_SemLock lock(gGuard);
    resetPools();
    return splitWindows(multiWindows, splitWinParam);
}
