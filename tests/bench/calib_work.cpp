/*
 * The calibration's driver-like work (see calib_work.h).
 */
#include "tests/bench/calib_work.h"

#include <string.h>

#include "common/src/jorv_hostMem.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "trlx.h"

namespace {

constexpr UInt32 kFrames = 64u;
// Packed YUYV takes 2 bytes a pixel, so a 64-pixel line has a pitch of 128 bytes and the one
// shared buffer needs 32 x 128 = 4096 bytes.
constexpr UInt32 kWidth = 64u, kHeight = 32u, kPitch = 2u * kWidth;

/* The host's records. */
TRLX_FrameList *gList;
TRLX_Frame *gFrames;
TRLX_Format gFmt;

/* Firmware memory the pieces write. */
alignas(16) UInt8 gDescs[2u * kFrames * 32u + 32u * 16u];
alignas(16) UInt32 gPayload[16];
// Filled by copies and read by frameListCopy. Before copies has run it is all zeros, with
// numFrames 0, so the list check would be given an empty list.
TRLX_FrameList gListCopy;
TRLX_Frame gFrameCopies[kFrames];
TRLX_FrameList gMoved[2];
// Results are added to a volatile, which obliges the compiler to keep the loads and stores and so
// the work that produces the values.
volatile UInt32 gSink;

// Fills gDescs front to back through one cursor. The 64 inbound and outbound pairs take 64 x 2 x
// 32 = 4096 bytes and the 16 configuration and control pairs 16 x 2 x 16 = 512, exactly the
// array's 4608; a change to a count or a step must change the array too.
void descriptors()
{
    UInt8 *at = gDescs;
    for (UInt32 i = 0u; i < kFrames; i++) {
        JorvHal_VpdmaInDescParams in = {};
        in.channel = static_cast<JorvHal_VpdmaChannel>(i % 32u);
        in.dataType = JORVHAL_VPDMA_CHANDT_YC422;
        in.transWidth = static_cast<UInt16>(kWidth);
        in.transHeight = static_cast<UInt16>(kHeight);
        in.frameWidth = static_cast<UInt16>(kWidth);
        in.frameHeight = static_cast<UInt16>(kHeight);
        in.lineStride = static_cast<UInt16>(kPitch);
        in.lineSkip = JORVHAL_VPDMA_LS_1;
        in.nextChannel = in.channel;
        in.priority = JORVHAL_VPDMA_DATADESCPRIO_7;
        in.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
        gSink += static_cast<UInt32>(JorvHal_vpdmaCreateInBoundDataDesc(at, &in));
        // The parameters carry no buffer address, so it is put into the finished descriptor,
        // before the cursor moves on.
        JorvHal_vpdmaSetAddress(at, 0u, gFrames[i].addr[0][0]);
        at += 32u;
        JorvHal_VpdmaOutDescParams out = {};
        out.channel = static_cast<JorvHal_VpdmaChannel>(i % 32u);
        out.dataType = JORVHAL_VPDMA_CHANDT_YC422;
        out.lineStride = static_cast<UInt16>(kPitch);
        out.lineSkip = JORVHAL_VPDMA_LS_1;
        out.priority = JORVHAL_VPDMA_DATADESCPRIO_7;
        out.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
        out.nextChannel = out.channel;
        gSink += static_cast<UInt32>(JorvHal_vpdmaCreateOutBoundDataDesc(at, &out));
        at += 32u;
    }
    for (UInt32 i = 0u; i < 16u; i++) {
        JorvHal_vpdmaCreateConfigDesc(at, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                      JORVHAL_VPDMA_CCT_INDIRECT, sizeof gPayload, gPayload, NULL, 0u);
        at += 16u;
        JorvHal_vpdmaCreateSOCHCtrlDesc(at, static_cast<JorvHal_VpdmaChannel>(i));
        at += 16u;
    }
}

void spanChecks()
{
    UInt32 ok = Jorv_hostArrayIsValid(gList->frames, kFrames, sizeof(gList->frames[0]));
    static Jorv_HostSpanPool<kFrames> pool;
    Jorv_HostSpans spans;
    Jorv_hostSpansInit(&spans, &pool);
    for (UInt32 i = 0u; i < kFrames; i++) {
        const TRLX_Frame *f = &gFrames[i];
        ok += Jorv_hostPtrIsValid(f, sizeof(*f));
        ok += Jorv_hostPlaneIsValid(f->addr[0][0], &gFmt, 0u, FALSE);
        ok += Jorv_hostPlaneIsValid(f->addr[0][0], &gFmt, 0u, TRUE);
        const UInt32 addr = Jorv_ptrToAddr(f);
        // Record i is tested against the i records added so far and only then added. Adding it
        // first would test it against itself.
        ok += (0u == Jorv_hostSpansLaidOver(&spans, addr, sizeof(*f), FALSE)) ? 1u : 0u;
        Jorv_hostSpansAdd(&spans, addr, sizeof(*f));
    }
    gSink += ok;
}

void copies()
{
    const Jorv_HostPart part; /* each run reads the list afresh */
    Int32 st = Jorv_hostReadFrameList(&gListCopy, gList);
    for (UInt32 i = 0u; i < kFrames; i++) {
        // The frame pointers come from the private copy of the list, so the host's list is read
        // once and not again for each frame.
        st |= Jorv_hostReadFrame(&gFrameCopies[i], gListCopy.frames[i]);
    }
    st |= Jorv_hostWriteRec(gList, gListCopy);
    gSink += static_cast<UInt32>(st);
}

void frameListCopy()
{
    Int32 st = TRLX_SOK;
    for (UInt32 k = 0u; k < 4u; k++) {
        // A fresh structure assignment starts each of the four rounds, so a round costs one
        // assignment, one check and one TRLX_copyFrameList.
        gMoved[0] = gListCopy;
        st |= TRLX_checkFrameList(&gMoved[0], kFrames);
        TRLX_copyFrameList(&gMoved[1], &gMoved[0]);
    }
    gSink += static_cast<UInt32>(st) + gMoved[1].numFrames;
}

} // namespace

// Must run before any piece, since they follow gList and gFrames without a null test. The list has
// the first 1024 bytes, the frame records run from there to 8192 (room for 112 bytes each), and
// the buffer ends at 8192 + 4096 = 12288, inside the 16384 of CALIB_HOST_BYTES.
void calibSetUp(UInt8 *host, UInt32 size)
{
    memset(host, 0, size);
    Jorv_hostMemSetPlatformWindow(Jorv_ptrToAddr(host), size);
    gList = reinterpret_cast<TRLX_FrameList *>(host);
    gFrames = reinterpret_cast<TRLX_Frame *>(host + 1024u);
    UInt8 *buf = host + 8u * 1024u; /* every frame's one buffer */
    memset(&gFmt, 0, sizeof gFmt);
    gFmt.width = kWidth;
    gFmt.height = kHeight;
    gFmt.pitch[0] = kPitch;
    gFmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    gFmt.scanFormat = TRLX_SF_PROGRESSIVE;
    for (UInt32 i = 0u; i < kFrames; i++) {
        gFrames[i].addr[0][0] = buf;
        gFrames[i].channelNum = i;
        gList->frames[i] = &gFrames[i];
    }
    gList->numFrames = kFrames;
}

// The order matters: "framelist" works on what "copies" left behind. The extern declaration in the
// header gives this const table external linkage, which a const at namespace scope would otherwise
// lack.
const CalibPiece gCalibPieces[] = {
    {"descriptors", descriptors},
    {"spans", spanChecks},
    {"copies", copies},
    {"framelist", frameListCopy},
};
const UInt32 gCalibNumPieces = sizeof(gCalibPieces) / sizeof(gCalibPieces[0]);
