/*
 * Mosaic window splitter: turns a multi-window layout into the row-by-row
 * sequence of non-overlapping pieces the VPDMA fetches on one channel and
 * its free channels.
 */
#ifndef JORVHAL_VPDMA_MOSAIC_H
#define JORVHAL_VPDMA_MOSAIC_H

#include <stddef.h>

#include "tarnos/tarnos_std.h"

#ifndef JORV_CFG_MAX_MULTI_WIN
/* The #ifndef lets a build choose its own limit before this header is read; 64 applies where none
   was given. */
#define JORV_CFG_MAX_MULTI_WIN (64u)
#endif

/* Layout request records of the driver interface. */
#ifndef JORV_MULTI_WIN_RECORDS_DEFINED
#define JORV_MULTI_WIN_RECORDS_DEFINED
/* The guard macro above lets whichever header comes first supply these records, so field order and
   the 40-byte size must be the same wherever they are defined. The asserts below pin both. */
struct Jorv_WinFormat {
    UInt32 winStartX;
    UInt32 winStartY;
    UInt32 winWidth;
    UInt32 winHeight;
    UInt32 pitch[3];
    UInt32 dataFormat;
    UInt32 bpp;
    UInt32 priority;
};
static_assert(sizeof(Jorv_WinFormat) == 40u, "window format record");
static_assert(offsetof(Jorv_WinFormat, winStartY) == 4u, "window format record layout");
static_assert(offsetof(Jorv_WinFormat, winWidth) == 8u, "window format record layout");
static_assert(offsetof(Jorv_WinFormat, winHeight) == 12u, "window format record layout");
static_assert(offsetof(Jorv_WinFormat, pitch) == 16u, "window format record layout");
static_assert(offsetof(Jorv_WinFormat, dataFormat) == 28u, "window format record layout");
static_assert(offsetof(Jorv_WinFormat, bpp) == 32u, "window format record layout");
static_assert(offsetof(Jorv_WinFormat, priority) == 36u, "window format record layout");

/* The 12-byte assert holds only where pointers are 4 bytes wide: two words plus winFmt. With
   8-byte pointers the record would grow to 16 and the build would stop. */
struct Jorv_MultiWinParams {
    UInt32 channelNum;
    UInt32 numWindows;
    const Jorv_WinFormat *winFmt;
};
static_assert(sizeof(Jorv_MultiWinParams) == 12u, "layout request record");
static_assert(offsetof(Jorv_MultiWinParams, numWindows) == 4u, "layout request record layout");
static_assert(offsetof(Jorv_MultiWinParams, winFmt) == 8u, "layout request record layout");
#endif

/* Largest frame the ordering keys handle (keys are (y + 1) x 2048 - x). */
#define JORVHAL_VPDMA_MOSAIC_MAX_FRAME_WIDTH  (2048u)
/* A row y uses the keys y x 2048 + 1 to (y + 1) x 2048, falling as x grows. Pixel (0, 0) gives
   2048, (2047, 0) gives 1 and (2047, 1) gives 2049, so rows stay apart. At x = 2048 row 1 would
   give 2048 again and collide with (0, 0). */
#define JORVHAL_VPDMA_MOSAIC_MAX_FRAME_HEIGHT (4096u)
#define JORVHAL_VPDMA_MOSAIC_SPLITTER_NODES   (512u)
#define JORVHAL_VPDMA_MOSAIC_SPLITWIN_NODES   (128u)

struct JorvHal_VpdmaMosaicWinFmt {
    UInt32 startX;
    UInt32 bufferOffsetX;
    UInt32 startY;
    UInt32 bufferOffsetY;
    UInt32 width;
    UInt32 height;
    UInt32 isActualChanReq;
    UInt32 freeChanIndex;
    const Jorv_WinFormat *ipWindowFmt;
    UInt32 frameIndex;
    UInt32 priority;
    UInt32 subWindowInst;
    UInt32 isLastWin;
};
static_assert(sizeof(JorvHal_VpdmaMosaicWinFmt) == 52u, "split window record");
static_assert(offsetof(JorvHal_VpdmaMosaicWinFmt, ipWindowFmt) == 32u, "split window record layout");

/* The setup call takes this record through a non-const pointer, unlike the layout, so it can hand
   results back here. */
struct JorvHal_VpdmaMosaicSplitWinParam {
    Int32 numFreeChans;
    Int32 numSplitWindows;
    Int32 numWindowsFirstRow;
    JorvHal_VpdmaMosaicWinFmt *splitWindows;
    UInt32 isDummyNeeded;
    UInt32 frameHeight;
    UInt32 frameWidth;
    /* Unsigned, while numSplitWindows is signed: compared directly, a negative count would turn
       into a huge one. */
    UInt32 maxNumSplitWindows;
    UInt32 getNoWinsPerRow;
    Int32 *numWindowsPerRow;
    Int32 numRows;
};
static_assert(sizeof(JorvHal_VpdmaMosaicSplitWinParam) == 44u, "split request record");

Int32 JorvHal_vpdmaInitMosaic(void);
Int32 JorvHal_mosaicDeInit(void);
Int32 JorvHal_vpdmaSetupMosaicCfg(const Jorv_MultiWinParams *multiWindows,
                                  JorvHal_VpdmaMosaicSplitWinParam *splitWinParam);

#endif
