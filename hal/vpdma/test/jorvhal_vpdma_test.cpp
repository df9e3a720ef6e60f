/*
 * VPDMA descriptors, field accessors, client registers and register overlays.
 */
#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

#include "hal/vpdma/jorvhal_vpdma.h"
#include "trlx.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/vpdma_model.h"

namespace {

// A non-zero pattern for memory that a builder may or may not write. Its bit 24 is set, so a
// descriptor slot filled with it starts with field id 1.
constexpr UInt32 kFill = 0xA5A5A5A5u;

// One descriptor slot of eight 32-bit words, aligned to 16 bytes. The constructor fills it with
// kFill, so a word that a builder leaves alone can be told from one it clears.
struct alignas(16) DescMem {
    UInt32 w[8];
    DescMem() { for (UInt32 &x : w) x = kFill; }
    Ptr p() { return w; }
};

// Compares only as many words as the caller lists, which lets four-word descriptors use the same
// slot; words after the list are not checked. The list may hold eight words at most.
void expectWords(const DescMem &m, std::vector<UInt32> want)
{
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(m.w[i], want[i]) << "word " << i;
    }
}

// A field of an interlaced frame: 240 lines are transferred out of 480 with a line skip of 2. The
// stride of 1440 is a multiple of 16, as the builder demands. Tests change single fields of this
// set, so a new value here alters many expected words.
JorvHal_VpdmaInDescParams inParams()
{
    JorvHal_VpdmaInDescParams p = {};
    p.channel = JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA;
    p.dataType = JORVHAL_VPDMA_CHANDT_YC422;
    p.transWidth = 720;
    p.transHeight = 240;
    p.frameWidth = 720;
    p.frameHeight = 480;
    p.startX = 8;
    p.startY = 2;
    p.lineStride = 1440;
    p.lineSkip = JORVHAL_VPDMA_LS_2;
    p.nextChannel = JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_CHROMA;
    p.notify = 1;
    p.priority = JORVHAL_VPDMA_DATADESCPRIO_3;
    p.memType = JORVHAL_VPDMA_MT_TILEDMEM;
    p.is1DMem = 0;
    return p;
}

// The outbound counterpart, whose sizes are given as maximum codes instead of pixels.
JorvHal_VpdmaOutDescParams outParams()
{
    JorvHal_VpdmaOutDescParams p = {};
    p.channel = JORVHAL_VPDMA_CHANNEL_WB0;
    p.dataType = JORVHAL_VPDMA_CHANDT_YC422;
    p.lineStride = 1440;
    p.lineSkip = JORVHAL_VPDMA_LS_1;
    p.notify = 0;
    p.priority = JORVHAL_VPDMA_DATADESCPRIO_7;
    p.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    p.nextChannel = JORVHAL_VPDMA_CHANNEL_WB0;
    p.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1920_PIXELS;
    p.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_1080_LINES;
    p.is1DMem = 2;   /* anything but 1 is a 2-D buffer */
    return p;
}

TEST(VpdmaDesc, InboundPacksAndRebuildKeepsAddressAndFieldId)
{
    DescMem m;
    JorvHal_VpdmaInDescParams p = inParams();
    EXPECT_EQ(0, JorvHal_vpdmaCreateInBoundDataDesc(m.p(), &p));
    /* Bit 24 (field id) and word 2 (address) keep what the memory held. */
    expectWords(m, {0x1E1105A0u | (kFill & 0x01000000u), 0x02D000F0u, kFill, 0x54660667u, 0x02D001E0u, 0x00080002u,
                    0u, 0u});

    // Sets both preserved fields to values that differ from the fill, or at least known, and
    // builds again. Word 0 then reads 0x1F1105A0, which is 0x1E1105A0 with the field id in bit 24.
    JorvHal_vpdmaSetAddress(m.p(), 1u, Jorv_addrToPtr(0x80001230u));
    EXPECT_EQ(0, JorvHal_vpdmaCreateInBoundDataDesc(m.p(), &p));
    EXPECT_EQ(m.w[2], 0x80001230u);
    EXPECT_EQ(m.w[0], 0x1F1105A0u);

    // Reads the same words through the bit-field structure, so the packing code and the declared
    // layout are checked against each other.
    const JorvHal_VpdmaInDataDesc *d = reinterpret_cast<const JorvHal_VpdmaInDataDesc *>(m.w);
    EXPECT_EQ(d->channel, 102u);
    EXPECT_EQ(d->nextChannel, 103u);
    EXPECT_EQ(d->fieldId, 1u);
    EXPECT_EQ(d->transferWidth, 720u);
    EXPECT_EQ(d->frameHeight, 480u);
    EXPECT_EQ(d->descType, 0xAu);
}

// Any value other than 1 means a 2-D buffer, so 2 must not reach the bit by truncation or by a
// test for non-zero. The second build in the same slot shows that the bit is also written when it
// changes.
TEST(VpdmaDesc, InboundOneDOnlyForOne)
{
    DescMem m;
    JorvHal_VpdmaInDescParams p = inParams();
    p.is1DMem = 2;
    JorvHal_vpdmaCreateInBoundDataDesc(m.p(), &p);
    EXPECT_EQ(JorvHal_VpdmaDdOneD::get(m.w[0]), 0u);
    p.is1DMem = 1;
    JorvHal_vpdmaCreateInBoundDataDesc(m.p(), &p);
    EXPECT_EQ(JorvHal_VpdmaDdOneD::get(m.w[0]), 1u);
}

TEST(VpdmaDesc, OutboundPacksAndRebuildKeepsOnlyAddress)
{
    DescMem m;
    JorvHal_VpdmaOutDescParams p = outParams();
    EXPECT_EQ(0, JorvHal_vpdmaCreateOutBoundDataDesc(m.p(), &p));
    // The fill had field id 1, yet word 0 has bit 24 clear: unlike the inbound builder, this one
    // resets the field id. Word 5 holds the two maximum codes, 7 and 7, as 0x77.
    expectWords(m, {0x1C0005A0u, 0u, kFill, 0x52110E11u, 0u, 0x77u, 0u, 0u});

    JorvHal_vpdmaSetDescAddress(m.p(), 1u, Jorv_addrToPtr(0x90000040u));
    JorvHal_vpdmaSetDescDropData(m.p(), 1u);
    JorvHal_vpdmaSetWriteDesc(m.p(), 1u);
    // The address is written after the drop and write bits and must keep them, hence the 0x6 in
    // the low bits of word 4.
    JorvHal_vpdmaSetOutDescAddress(m.p(), Jorv_addrToPtr(0x90001000u));
    EXPECT_EQ(m.w[4], 0x90001000u | 0x6u);
    JorvHal_vpdmaCreateOutBoundDataDesc(m.p(), &p);
    // After the rebuild only the buffer address of word 2 survives; word 4 with its record address
    // and both bits is zero again.
    expectWords(m, {0x1C0005A0u, 0u, 0x90000040u, 0x52110E11u, 0u, 0x77u, 0u, 0u});
    const JorvHal_VpdmaOutDataDesc *d = reinterpret_cast<const JorvHal_VpdmaOutDataDesc *>(m.w);
    EXPECT_EQ(d->channel, 17u);
    EXPECT_EQ(d->direction, 1u);
    EXPECT_EQ(d->priority, 7u);
    EXPECT_EQ(d->maxWidth, 7u);
    EXPECT_EQ(d->maxHeight, 7u);
    EXPECT_EQ(d->lineStride, 1440u);
}

/* An outbound descriptor armed again for its next buffer: what changes is
 * the field id, transfer size, skip bit, memory type, word 4 whole, the
 * address and the maximum sizes; the rest stays as built. */
TEST(VpdmaDesc, AnOutboundDescriptorArmedForItsNextBuffer)
{
    // The state the descriptor was built with, the arguments of the new arming and the eight words
    // that must result.
    struct Case {
        const char *name;
        UInt32 builtMemType;
        UInt32 buf;
        UInt32 memType;
        UInt32 skip;
        UInt32 record;
        std::vector<UInt32> words;
    };
    // In word 4 the value 4 asks for the completion record and 2 drops the data, so a record at
    // 0x90001000 without a buffer gives 0x90001006. The tiled bit, 0x04000000 in word 3, is set
    // when either the build or the arming asks for it, but is cleared without a buffer. The skip
    // bit is 0x8000.
    const Case cases[] = {
        {"a buffer with its completion record", JORVHAL_VPDMA_MT_NONTILEDMEM, 0x90000040u, 0u, 1u, 0x90001020u,
         {0x1C0005A0u, 0u, 0x90000040u, 0x52118E11u, 0x90001024u, 0x66u, 0x11111111u, 0x22222222u}},
        {"a tiled buffer without a record", JORVHAL_VPDMA_MT_NONTILEDMEM, 0x90000040u, 1u, 0u, 0u,
         {0x1C0005A0u, 0u, 0x90000040u, 0x56110E11u, 0u, 0x66u, 0x11111111u, 0x22222222u}},
        {"no buffer: dropped, not tiled", JORVHAL_VPDMA_MT_TILEDMEM, 0u, 1u, 1u, 0x90001000u,
         {0x1C0005A0u, 0u, 0u, 0x52118E11u, 0x90001006u, 0x66u, 0x11111111u, 0x22222222u}},
        {"a tiled descriptor stays tiled", JORVHAL_VPDMA_MT_TILEDMEM, 0x90000040u, 0u, 0u, 0u,
         {0x1C0005A0u, 0u, 0x90000040u, 0x56110E11u, 0u, 0x66u, 0x11111111u, 0x22222222u}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DescMem m;
        JorvHal_VpdmaOutDescParams p = outParams();
        p.memType = static_cast<JorvHal_VpdmaMemoryType>(c.builtMemType);
        ASSERT_EQ(0, JorvHal_vpdmaCreateOutBoundDataDesc(m.p(), &p));
        // Marks the last two words after the build, because the builder clears them. Their
        // survival shows that arming does not touch them.
        m.w[6] = 0x11111111u;
        m.w[7] = 0x22222222u;
        /* What an earlier arming left: field id 1, a transfer size, the skip bit. */
        JorvHal_vpdmaSetDescAddress(m.p(), 1u, Jorv_addrToPtr(0x90008000u));
        // The stale size and skip bit have to vanish: every case expects word 1 to be zero, and
        // the cases without skip expect 0x8000 to be clear.
        JorvHal_vpdmaSetTransferSize(m.p(), 720u, 240u);
        JorvHal_vpdmaSetDescBit15(m.p(), 1u);
        JorvHal_vpdmaRearmOutBoundDesc(m.p(), Jorv_addrToPtr(c.buf), c.memType, c.skip, Jorv_addrToPtr(c.record),
                                       JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1280_PIXELS,
                                       JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_720_LINES);
        expectWords(m, c.words);
    }
}

/* A completion record's slot: invalid until written, of no descriptor type
 * once taken, with the fields the taking keeps. */
TEST(VpdmaDesc, ACompletionRecordsSlotBeforeAndAfterItIsTaken)
{
    DescMem m;
    JorvHal_vpdmaInvalidateRecord(m.p());
    // Only word 3 is written, with all ones. Its top five bits then read as type 0x1F, which
    // differs from a data descriptor's type.
    expectWords(m, {kFill, kFill, kFill, 0xFFFFFFFFu, kFill});
    EXPECT_EQ(JorvHal_vpdmaGetDescType(m.p()), 0x1Fu);
    m.w[2] = 0x90000040u;
    // Builds the word as a data descriptor would fill it: the type from bit 27 up, two single
    // flags, channel 60 from bit 16 and the low half with priority and next channel.
    m.w[3] = (JORVHAL_VPDMA_DESC_TYPE_DATA << 27) | (1u << 26) | (1u << 25) | (60u << 16) | 0xE11u;
    EXPECT_EQ(JorvHal_vpdmaGetDescType(m.p()), JORVHAL_VPDMA_DESC_TYPE_DATA);
    JorvHal_vpdmaClearCapturedRecord(m.p());
    // Taking the record clears the buffer address, the type and the channel, while both flags and
    // the low half stay. The zero type keeps the same record from being taken twice by a reader
    // that tests the type.
    expectWords(m, {kFill, kFill, 0u, (1u << 26) | (1u << 25) | 0xE11u, kFill});
    EXPECT_EQ(JorvHal_vpdmaGetDescType(m.p()), 0u);
    EXPECT_EQ(JorvHal_vpdmaGetCapturedChannel(m.p()), 0u);
    // These getters read word 1, where the setter writes. The captured width and height come from
    // word 4 instead, so the two pairs are not interchangeable.
    JorvHal_vpdmaSetTransferSize(m.p(), 1920u, 1080u);
    EXPECT_EQ(JorvHal_vpdmaGetTransferWidth(m.p()), 1920u);
    EXPECT_EQ(JorvHal_vpdmaGetTransferHeight(m.p()), 1080u);
}

/* A repeated data descriptor is what its builder makes at each place: the
 * places' own address words (and an inbound one's field id) stay. */
TEST(VpdmaDesc, ARepeatIsTheBuildersDescriptorAtEveryPlace)
{
    for (const bool inbound : {true, false}) {
        DescMem src;
        DescMem built[3];
        DescMem copied[3];
        const JorvHal_VpdmaInDescParams ip = inParams();
        const JorvHal_VpdmaOutDescParams op = outParams();
        // The two arrays start with equal contents. One is then built place by place and the other
        // filled by the repeat call, which makes the builder itself the reference.
        for (UInt32 i = 0; i < 3u; i++) {
            /* Each place its own stale words and field id. */
            for (UInt32 k = 0; k < 8u; k++) {
                // Every word differs between places; word 2 of the second place is 0x02022202. A
                // copied or lost address therefore shows up as a mismatch.
                built[i].w[k] = copied[i].w[k] = 0x1000u * (i + 1u) + (k * 0x01010101u);
            }
            // Only the middle place has its field id set. The source slot, filled with kFill, has
            // it set too in the inbound case, so copying word 0 whole would wrongly change the
            // first and third places.
            built[i].w[0] = copied[i].w[0] = (i & 1u) ? 0x01000000u : 0u;
            EXPECT_EQ(0, inbound ? JorvHal_vpdmaCreateInBoundDataDesc(built[i].p(), &ip)
                                 : JorvHal_vpdmaCreateOutBoundDataDesc(built[i].p(), &op));
        }
        EXPECT_EQ(0, inbound ? JorvHal_vpdmaCreateInBoundDataDesc(src.p(), &ip)
                             : JorvHal_vpdmaCreateOutBoundDataDesc(src.p(), &op));
        Ptr places[3] = {copied[0].p(), copied[1].p(), copied[2].p()};
        JorvHal_vpdmaRepeatDataDesc(places, 3u, src.p());
        for (UInt32 i = 0; i < 3u; i++) {
            for (UInt32 k = 0; k < 8u; k++) {
                EXPECT_EQ(built[i].w[k], copied[i].w[k]) << (inbound ? "inbound" : "outbound") << " place " << i
                                                         << " word " << k;
            }
        }
    }
}

/* Word runs: each run's words come from the source, into every block; the
 * words between and after the runs stay each block's own. */
TEST(VpdmaWordRuns, CopiesTheRunsWordsIntoEveryBlockAndNothingElse)
{
    // Each pair is a first word and a count. The lists cover no runs at all, a run of zero words,
    // single words, gaps of different sizes and lengths on both sides of 8, 16 and 32. The highest
    // word used is 53, inside the 64 of a block.
    const std::vector<std::vector<JorvHal_VpdmaWordRun>> cases = {
        {},
        {{0, 1}},
        {{0, 9}, {12, 6}, {20, 1}, {24, 5}, {32, 6}, {40, 5}},
        {{3, 7}, {11, 8}, {20, 16}, {37, 17}},
        {{1, 2}, {4, 3}, {8, 4}, {13, 0}, {14, 33}},
    };
    constexpr UInt32 kWords = 64u;
    UInt32 src[kWords];
    for (UInt32 k = 0; k < kWords; k++) src[k] = 0xC0DE0000u + k;
    for (size_t c = 0; c < cases.size(); c++) {
        // A block count of 0 must write nothing, and with 1 the second and third blocks must stay
        // as they were.
        for (const UInt32 numBlocks : {0u, 1u, 3u}) {
            UInt32 blocks[3][kWords];
            UInt32 want[3][kWords];
            Ptr dsts[3];
            for (UInt32 b = 0; b < 3u; b++) {
                // The value names its block and word, such as 0x5A000205 for word 5 of block 2,
                // and never equals a source value, so a misplaced copy cannot go unseen.
                for (UInt32 k = 0; k < kWords; k++) blocks[b][k] = want[b][k] = 0x5A000000u + (b << 8) + k;
                dsts[b] = blocks[b];
                for (const JorvHal_VpdmaWordRun &r : cases[c]) {
                    // The expected blocks are worked out word by word, and only for blocks within
                    // the count, as a plain model of what the call must do.
                    for (UInt32 k = r.first; (b < numBlocks) && (k < (UInt32)r.first + r.count); k++) {
                        want[b][k] = src[k];
                    }
                }
            }
            JorvHal_vpdmaCopyWordRuns(dsts, numBlocks, src, cases[c].data(), (UInt32)cases[c].size());
            // All three blocks are compared in full, including those past the count and the words
            // between the runs.
            EXPECT_EQ(0, memcmp(blocks, want, sizeof(want))) << "case " << c << ", " << numBlocks << " blocks";
        }
    }
}

TEST(VpdmaWordRuns, AWordRunGrowsWhenItFollowsAndIsRefusedWhenFull)
{
    JorvHal_VpdmaWordRun runs[2] = {};
    UInt32 n = 0;
    EXPECT_EQ(TRUE, JorvHal_vpdmaAddWordRun(runs, &n, 2u, 4u, 2u));
    // The first run covers words 4 and 5, so a run that starts at 6 joins it: one run from 4 with
    // count 5, ending at word 8.
    EXPECT_EQ(TRUE, JorvHal_vpdmaAddWordRun(runs, &n, 2u, 6u, 3u)) << "follows: the run grows";
    EXPECT_EQ(1u, n);
    EXPECT_EQ(4u, runs[0].first);
    EXPECT_EQ(5u, runs[0].count);
    // The list would continue at word 9. Starting at 12 leaves a gap and takes the second and last
    // entry.
    EXPECT_EQ(TRUE, JorvHal_vpdmaAddWordRun(runs, &n, 2u, 12u, 1u));
    // A refusal must leave both the count and the stored runs unchanged, so the caller can still
    // use the list as it stands.
    EXPECT_EQ(FALSE, JorvHal_vpdmaAddWordRun(runs, &n, 2u, 20u, 1u)) << "a third run has no room";
    EXPECT_EQ(2u, n);
    EXPECT_EQ(12u, runs[1].first);
    EXPECT_EQ(1u, runs[1].count);
    // Word 13 follows the last run, so no new entry is needed and the capacity does not matter.
    // The caller has to try the call even when the list is full.
    EXPECT_EQ(TRUE, JorvHal_vpdmaAddWordRun(runs, &n, 2u, 13u, 2u)) << "a full list still grows its last run";
    EXPECT_EQ(3u, runs[1].count);
}

TEST(VpdmaDesc, ControlRecordsMatchTheBuilders)
{
    DescMem m;
    // The size is passed in bytes and stored in units of 16: 0x40 bytes become 4.
    JorvHal_vpdmaCreateRLCtrlDesc(m.p(), Jorv_addrToPtr(0x4000u), 0x40u);
    const JorvHal_VpdmaReloadDesc *rl = reinterpret_cast<const JorvHal_VpdmaReloadDesc *>(m.w);
    EXPECT_EQ(rl->reloadAddr, 0x4000u);
    EXPECT_EQ(rl->listSize, 4u);
    EXPECT_EQ(rl->ctrl, (UInt32)JORVHAL_VPDMA_CDT_RL);
    EXPECT_EQ(rl->descType, 0xCu);
    // The same slot is built again as another kind, so each builder must write every field read
    // below and may not count on a cleared slot.
    JorvHal_vpdmaCreateIntrChangeCtrlDesc(m.p(), JORVHAL_VPDMA_CLIENT_VIP1_ANC_B, JORVHAL_VPDMA_SOC_EOEL, 3, 4);
    const JorvHal_VpdmaChangeClientIntSrc *ic = reinterpret_cast<const JorvHal_VpdmaChangeClientIntSrc *>(m.w);
    EXPECT_EQ(ic->source, 61u);
    EXPECT_EQ(ic->event, 9u);
    EXPECT_EQ(ic->lineCount, 3u);
    EXPECT_EQ(ic->pixelCount, 4u);
    // The payload length is stored in units of 16 bytes, 64 becoming 4, while the data length
    // beside it stays in bytes.
    JorvHal_vpdmaCreateConfigDesc(m.p(), JORVHAL_VPDMA_CONFIG_DEST_SC5, JORVHAL_VPDMA_CPT_BLOCK_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, 64u, Jorv_addrToPtr(0x5000u), NULL, 64u);
    const JorvHal_VpdmaConfigDesc *cd = reinterpret_cast<const JorvHal_VpdmaConfigDesc *>(m.w);
    EXPECT_EQ(cd->destination, 6u);
    EXPECT_EQ(cd->class_, 1u);
    EXPECT_EQ(cd->direct, 0u);
    EXPECT_EQ(cd->payloadLength, 4u);
    EXPECT_EQ(cd->dataLength, 64u);
    EXPECT_EQ(cd->payloadAddress, 0x5000u);
    EXPECT_EQ(cd->descType, 0xBu);
}

TEST(VpdmaDesc, RegionPacks)
{
    DescMem m;
    JorvHal_VpdmaRegionDataDescParams p = {};
    p.channel = JORVHAL_VPDMA_CHANNEL_GRPX0;
    p.dataType = JORVHAL_VPDMA_CHANDT_ARGB8888;
    p.regionWidth = 640;
    p.regionHeight = 480;
    p.startX = 100;
    p.startY = 50;
    p.lineStride = 2560;
    p.lineSkip = JORVHAL_VPDMA_LS_1;
    p.nextChannel = JORVHAL_VPDMA_CHANNEL_GRPX0;
    p.regionPriority = 2;
    // The wide value checks the masking. Of its low bits 0x11F is kept and packed above the region
    // priority: 0x11F shifted left by 7 plus priority 2 gives the 0x8F82 in word 6. Bit 16 is
    // passed on to a field of its own.
    p.regionAttr = 0x1FFFFu;   /* only 0x11F reaches the field, bit 16 is the transparency enable */
    p.blendAlpha = 0x80;
    p.bbAlpha = 0x40;
    p.transColor = 0x123456;
    p.transMask = JORVHAL_VPDMA_GTM_MASK2BIT;
    p.blendType = JORVHAL_VPDMA_GBT_GLOBALBLENDING;
    p.notify = 1;
    p.priority = JORVHAL_VPDMA_DATADESCPRIO_4;
    p.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    JorvHal_vpdmaCreateRegionDataDesc(m.p(), &p);
    // The slot held the fill pattern, yet word 2 and the field id are zero here: this builder
    // clears the address instead of keeping it, so the address has to be set after every build.
    expectWords(m, {0x1C000A00u, 0x028001E0u, 0u, 0x501D081Du, 0x028001E0u, 0x00640032u, 0x80408F82u, 0x123456A1u});
    const JorvHal_VpdmaRegionDataDesc *d = reinterpret_cast<const JorvHal_VpdmaRegionDataDesc *>(m.w);
    EXPECT_EQ(d->regionAttr, 0x11Fu);
    EXPECT_EQ(d->enableTransparency, 1u);
}

TEST(VpdmaDesc, MisalignedLineStrideIsRefusedAndTheDescriptorUntouched)
{
    /* The stride is the host's pitch: a misaligned one gets an error, never an assertion. */
    sim::debugLogClear();
    DescMem in, out, region;
    JorvHal_VpdmaInDescParams ip = inParams();
    // The strides leave remainders when divided by 16: 1448 and 2568 leave 8, and 1441 leaves 1.
    ip.lineStride = 1448;
    JorvHal_VpdmaOutDescParams op = outParams();
    op.lineStride = 1441;
    JorvHal_VpdmaRegionDataDescParams rp = {};
    rp.channel = JORVHAL_VPDMA_CHANNEL_GRPX0;
    rp.lineStride = 2568;
    EXPECT_EQ(JorvHal_vpdmaCreateInBoundDataDesc(in.p(), &ip), TRLX_EBADARGS);
    EXPECT_EQ(JorvHal_vpdmaCreateOutBoundDataDesc(out.p(), &op), TRLX_EBADARGS);
    EXPECT_EQ(JorvHal_vpdmaCreateRegionDataDesc(region.p(), &rp), TRLX_EBADARGS);
    // All eight words still hold the fill, so the stride is checked before the first write. A
    // caller that ignores the error keeps its old descriptor and not half of a new one.
    for (const DescMem *m : {&in, &out, &region}) {
        expectWords(*m, std::vector<UInt32>(8u, kFill));
    }
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: line stride 1448"));
}

/* A mosaic piece's descriptor, made from one the builder made for the
 * mosaic, is the one the builder makes with the piece's fields (its mosaic
 * mode then set), whatever the slot held: the slot's field id and address
 * stay, as the builder keeps them. */
TEST(VpdmaDesc, APieceIsTheBuildersDescriptorWithThePiecesFields)
{
    // The piece to write, and what words 0 and 2 of its slot held before, since the field id and
    // the address must come from the slot.
    struct Case {
        const char *what;
        JorvHal_VpdmaInDescPiece piece;
        UInt32 oldW0, oldW2;
    };
    // The old words separate kept bits from stale ones. In the last case 0xFEFFFFFF has everything
    // set except the field id, so any other bit that leaked into word 0 would show. That case also
    // fills the channel fields with 511, the largest nine-bit number, and uses the highest 16-bit
    // stride that is a multiple of 16.
    const Case cases[] = {
        {"own channel, first row", {JORVHAL_VPDMA_CHANNEL_BP0, JORVHAL_VPDMA_CHANNEL_BP0, 212, 154, 0, 0, 432, 0}, kFill,
         kFill},
        {"free channel to the next", {(JorvHal_VpdmaChannel)200, (JorvHal_VpdmaChannel)201, 640, 540, 1280, 540, 1280, 0},
         0u, 0u},
        {"mosaic mode, field id set", {JORVHAL_VPDMA_CHANNEL_BP1, (JorvHal_VpdmaChannel)255, 1, 1, 1918, 1079, 16, 1},
         0x01000000u, 0x80001230u},
        {"largest fields", {(JorvHal_VpdmaChannel)511, (JorvHal_VpdmaChannel)511, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFF0, 7},
         0xFEFFFFFFu, 0xFFFFFFF0u},
    };
    /* What the pieces share, built from other values of their own fields. */
    JorvHal_VpdmaInDescParams common = inParams();
    // One descriptor serves as the common source for all cases and must stay unchanged while the
    // pieces are made.
    DescMem shared;
    ASSERT_EQ(0, JorvHal_vpdmaCreateInBoundDataDesc(shared.p(), &common));
    for (const Case &c : cases) {
        JorvHal_VpdmaInDescParams p = common;
        p.channel = c.piece.channel;
        p.nextChannel = c.piece.nextChannel;
        p.transWidth = c.piece.transWidth;
        p.transHeight = c.piece.transHeight;
        p.startX = c.piece.startX;
        p.startY = c.piece.startY;
        p.lineStride = c.piece.lineStride;
        DescMem want, got;
        // Both slots get the same history, so the builder and the piece function start from equal
        // words.
        want.w[0] = got.w[0] = c.oldW0;
        want.w[2] = got.w[2] = c.oldW2;
        ASSERT_EQ(0, JorvHal_vpdmaCreateInBoundDataDesc(want.p(), &p)) << c.what;
        // Mosaic mode is set after the build, because building writes word 3 anew and would lose
        // it. The piece function does both in one call.
        JorvHal_vpdmaSetMosaicMode(want.p(), c.piece.mosaicMode);
        EXPECT_EQ(0, JorvHal_vpdmaCreateInBoundPieceDesc(got.p(), shared.p(), c.piece)) << c.what;
        for (UInt32 i = 0; i < 8u; i++) {
            EXPECT_EQ(want.w[i], got.w[i]) << c.what << ", word " << i;
        }
    }
    /* A misaligned stride: refused as the builder refuses it, the slot untouched. */
    sim::debugLogClear();
    JorvHal_VpdmaInDescPiece bad = cases[1].piece;
    // 1288 is 80 times 16 plus 8. The slot must keep its fill in all eight words, as with the full
    // builder.
    bad.lineStride = 1288;
    DescMem m;
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vpdmaCreateInBoundPieceDesc(m.p(), shared.p(), bad));
    expectWords(m, std::vector<UInt32>(8u, kFill));
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: line stride 1288 is not a multiple of 16"));
}

// The arguments of one configuration descriptor and its first four words, which are all this kind
// uses.
struct ConfigCase {
    const char *name;
    JorvHal_VpdmaConfigDest dest;
    JorvHal_VpdmaConfigPayloadType clss;
    JorvHal_VpdmaConfigCmdType direct;
    UInt32 payloadSize;
    UInt32 payloadAddr;
    UInt32 destAddr;
    UInt16 dataSize;
    UInt32 want[4];
};

TEST(VpdmaDesc, ConfigurationDescriptors)
{
    // The destination decides how its address is stored. For the register space it is an offset,
    // 0x48100400 becoming 0x400. For SC3 it is in units of 16, 0x800 becoming 0x80, and for GRPX1
    // it is kept as given. An address-and-data set leaves word 0 alone, and a direct payload
    // leaves word 2 alone. The payload size is kept modulo 1 MB in units of 16 bytes: 0x100020
    // gives 2.
    const ConfigCase cases[] = {
        {"overlay", JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT, 48,
         0x2000, 0, 0, {kFill, 0u, 0x2000u, 0x58000003u}},
        {"block to MMR", JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT, 32,
         0x2010, 0x48100400u, 32, {0x400u, 32u, 0x2010u, 0x59000002u}},
        {"block to GRPX1", JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX1, JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
         0x100, 0x2020, 0x1234u, 0x100, {0x1234u, 0x100u, 0x2020u, 0x59020010u}},
        {"block to SC3", JORVHAL_VPDMA_CONFIG_DEST_SC3, JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT, 2048,
         0x2030, 0x800u, 2048, {0x80u, 2048u, 0x2030u, 0x59070080u}},
        {"direct keeps word 2", JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_DIRECT,
         16, 0, 0, 4, {0u, 4u, kFill, 0x5D000001u}},
        {"size modulo 1 MB", JORVHAL_VPDMA_CONFIG_DEST_SC1, JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
         0x100020, 0x2040, 0, 0, {0u, 0u, 0x2040u, 0x59040002u}},
    };
    for (const ConfigCase &c : cases) {
        SCOPED_TRACE(c.name);
        DescMem m;
        JorvHal_vpdmaCreateConfigDesc(m.p(), c.dest, c.clss, c.direct, c.payloadSize, Jorv_addrToPtr(c.payloadAddr),
                                      Jorv_addrToPtr(c.destAddr), c.dataSize);
        expectWords(m, {c.want[0], c.want[1], c.want[2], c.want[3]});
    }
}

TEST(VpdmaDesc, DummyDescriptor)
{
    DescMem m;
    JorvHal_vpdmaCreateDummyDesc(m.p());
    // This is the direct block set from the table above with a payload length of 0, so word 2 is
    // again left as it was.
    expectWords(m, {0u, 0u, kFill, 0x5D000000u});
}

// Each entry wraps one builder call in a lambda without captures, which converts to the plain
// function pointer. That gives builders with different parameters a common form.
struct CtrlCase {
    const char *name;
    void (*build)(Ptr);
    UInt32 want[4];
};

TEST(VpdmaDesc, ControlDescriptors)
{
    const CtrlCase cases[] = {
        {"SOCH", [](Ptr m) { JorvHal_vpdmaCreateSOCHCtrlDesc(m, JORVHAL_VPDMA_CHANNEL_WB0); }, {0, 0, 0, 0x60110004u}},
        {"SOCH channel masked to 9 bits",
         [](Ptr m) { JorvHal_vpdmaCreateSOCHCtrlDesc(m, (JorvHal_VpdmaChannel)0x2FF); }, {0, 0, 0, 0x60FF0004u}},
        {"abort", [](Ptr m) { JorvHal_vpdmaCreateAbortCtrlDesc(m, JORVHAL_VPDMA_CHANNEL_SEC1_CHROMA); },
         {0, 0, 0, 0x60BF0008u}},
        {"send interrupt", [](Ptr m) { JorvHal_vpdmaCreateSICtrlDesc(m, 5u); }, {0, 0, 0, 0x60050006u}},
        {"send interrupt (other name)", [](Ptr m) { JorvHal_vpdmaCreateSendIntrCtrlDesc(m, 15u); },
         {0, 0, 0, 0x600F0006u}},
        {"reload", [](Ptr m) { JorvHal_vpdmaCreateRLCtrlDesc(m, Jorv_addrToPtr(0x3000u), 0x120u); },
         {0x3000u, 18u, 0, 0x60000007u}},
        {"sync on client", [](Ptr m) {
             JorvHal_vpdmaCreateSOCCtrlDesc(m, JORVHAL_VPDMA_CHANNEL_WB2, JORVHAL_VPDMA_SOC_FID_CHANGE01);
         }, {0, 0, 7u, 0x60B90000u}},
        {"sync on register", [](Ptr m) { JorvHal_vpdmaCreateSORCtrlDesc(m, 3u); }, {0, 0, 0, 0x60030002u}},
        {"sync on register (other name)", [](Ptr m) { JorvHal_vpdmaCreateSyncOnRegCtrlDesc(m, 6u); },
         {0, 0, 0, 0x60060002u}},
        {"client interrupt change", [](Ptr m) {
             JorvHal_vpdmaCreateIntrChangeCtrlDesc(m, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y, JORVHAL_VPDMA_SOC_EOL, 10, 20);
         }, {0, 0x0014000Au, 2u, 0x60220005u}},
        {"field id 0", [](Ptr m) { JorvHal_vpdmaCreateLmFidCtrlDesc(m, 0u, JORVHAL_VPDMA_LM_FID_CHANGE_1); },
         {0, 0, 0x3u, 0x60000009u}},
        {"field id 1", [](Ptr m) { JorvHal_vpdmaCreateLmFidCtrlDesc(m, 1u, JORVHAL_VPDMA_LM_FID_CHANGE_1); },
         {0, 0, 0xCu, 0x60000009u}},
        {"field id 7 is field id 2", [](Ptr m) {
             JorvHal_vpdmaCreateLmFidCtrlDesc(m, 7u, JORVHAL_VPDMA_LM_FID_CHANGE_1);
         }, {0, 0, 0x30u, 0x60000009u}},
    };
    for (const CtrlCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A newly filled slot for every case means that the zeros expected in words 0 to 2 were
        // really written by the builder.
        DescMem m;
        c.build(m.p());
        expectWords(m, {c.want[0], c.want[1], c.want[2], c.want[3]});
    }
}

TEST(VpdmaDesc, AccessorsTouchOnlyTheirFields)
{
    DescMem m;
    JorvHal_VpdmaInDescParams p = inParams();
    JorvHal_vpdmaCreateInBoundDataDesc(m.p(), &p);
    // One call changes the transfer height in word 1 and the frame height in word 4; both widths
    // of 720, 0x02D0, must stay.
    JorvHal_vpdmaSetHeights(m.p(), 120u, 240u);
    EXPECT_EQ(m.w[1], 0x02D00078u);
    EXPECT_EQ(m.w[4], 0x02D000F0u);
    JorvHal_vpdmaSetTransferSize(m.p(), 352u, 288u);
    JorvHal_vpdmaSetFrameSize(m.p(), 704u, 576u);
    EXPECT_EQ(m.w[1], (352u << 16) | 288u);
    EXPECT_EQ(m.w[4], (704u << 16) | 576u);
    JorvHal_vpdmaSetMosaicMode(m.p(), 1u);
    JorvHal_vpdmaSetDesc1DMem(m.p(), 1u);
    JorvHal_vpdmaSetDescMemType(m.p(), 0u);
    // Mosaic mode sets 0x4000 and the memory type clears 0x04000000, both in word 3, while the 1-D
    // flag checked next belongs to word 0. Channel, priority and type keep their built values.
    EXPECT_EQ(m.w[3], (0x54660667u | 0x4000u) & ~0x04000000u);
    EXPECT_EQ(m.w[0] & 0x00800000u, 0x00800000u);
    const UInt32 w0 = m.w[0];
    // The value needs 17 bits. Its top bit must be cut off, or it would spill into the field above
    // the stride in word 0. The setter does not refuse a large stride.
    JorvHal_vpdmaSetLineStride(m.p(), 0x12340u);
    EXPECT_EQ(m.w[0], (w0 & 0xFFFF0000u) | 0x2340u) << "the stride's 16 bits only";

    /* A completed-descriptor record has the inbound layout. */
    UInt32 rec[8] = {0x01000000u, 0, 0, 0xA0000000u | (105u << 16), (720u << 16) | 243u, 0, 0, 0};
    EXPECT_EQ(JorvHal_vpdmaGetCapturedWidth(rec), 720u);
    EXPECT_EQ(JorvHal_vpdmaGetCapturedHeight(rec), 243u);
    EXPECT_EQ(JorvHal_vpdmaGetCapturedFid(rec), 1u);
    EXPECT_EQ(JorvHal_vpdmaGetCapturedChannel(rec), 105u);
}

TEST(VpdmaClient, ChannelToClient)
{
    // The pairs probe the borders of the channel ranges: 38 and 53 belong to one client and 54
    // starts the next. Channels 70 and 183 have no client of this kind, and -1 and 192 check that
    // values outside the table are answered without being used as an index.
    const struct {
        Int32 channel;
        JorvHal_VpdmaClient client;
    } cases[] = {
        {38, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y},    {53, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y},
        {104, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y},   {107, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y},
        {54, JORVHAL_VPDMA_CLIENT_VIP0_LO_UV},   {105, JORVHAL_VPDMA_CLIENT_VIP0_LO_UV},
        {102, JORVHAL_VPDMA_CLIENT_VIP0_HI_Y},   {106, JORVHAL_VPDMA_CLIENT_VIP0_HI_Y},
        {103, JORVHAL_VPDMA_CLIENT_VIP0_HI_UV},  {108, JORVHAL_VPDMA_CLIENT_VIP1_LO_Y},
        {174, JORVHAL_VPDMA_CLIENT_VIP1_LO_Y},   {177, JORVHAL_VPDMA_CLIENT_VIP1_LO_Y},
        {139, JORVHAL_VPDMA_CLIENT_VIP1_LO_UV},  {175, JORVHAL_VPDMA_CLIENT_VIP1_LO_UV},
        {172, JORVHAL_VPDMA_CLIENT_VIP1_HI_Y},   {176, JORVHAL_VPDMA_CLIENT_VIP1_HI_Y},
        {173, JORVHAL_VPDMA_CLIENT_VIP1_HI_UV},  {70, JORVHAL_VPDMA_CLIENT_INVALID},
        {183, JORVHAL_VPDMA_CLIENT_INVALID},     {-1, JORVHAL_VPDMA_CLIENT_INVALID},
        {192, JORVHAL_VPDMA_CLIENT_INVALID},     {0, JORVHAL_VPDMA_CLIENT_INVALID},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(JorvHal_vpdmaGetClientNo((JorvHal_VpdmaChannel)c.channel), c.client) << "channel " << c.channel;
    }
}

TEST(VpdmaClient, ChannelTableNamesEveryChannelOnce)
{
    for (Int32 ch = 0; ch < JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS; ch++) {
        const Vpdma_ChannelInfo &c = VpdmaChannelInfo[ch];
        // These numbers have no channel. Their entries must still exist and say so, because the
        // table is indexed directly by channel number. For the others the stored number has to
        // equal the index, which catches an entry inserted or left out.
        bool absent = (ch >= 6 && ch <= 11) || ch == 13 || ch == 14 || ch == 16 || (ch >= 20 && ch <= 27) || ch == 183;
        if (absent) {
            EXPECT_EQ(c.channelNum, JORVHAL_VPDMA_CHANNEL_INVALID) << ch;
            EXPECT_EQ(c.clientCtrlReg, 0u) << ch;
        } else {
            EXPECT_EQ(c.channelNum, ch);
            EXPECT_GE(c.clientCtrlReg, 0x300u) << ch;
            EXPECT_LE(c.clientCtrlReg, 0x3F4u) << ch;
        }
    }
    EXPECT_EQ(VpdmaChannelInfo[102].clientCtrlReg, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT);
    EXPECT_EQ(VpdmaChannelInfo[105].clientCtrlReg, JORVHAL_VPDMA_VIP0_UP_UV_CSTAT);
    EXPECT_EQ(VpdmaChannelInfo[35].clientCtrlReg, JORVHAL_VPDMA_GRPX0_CSTAT);
    EXPECT_EQ(VpdmaChannelInfo[0].memType, JORVHAL_VPDMA_MT_TILEDMEM);
    EXPECT_EQ(VpdmaChannelInfo[17].memType, JORVHAL_VPDMA_MT_NONTILEDMEM);
}

TEST(VpdmaClient, FrameStartEventToRegisterOrOverlay)
{
    sim::vpdma();
    // The log is cleared after the model is obtained, so any access that call makes is not counted
    // as the write under test.
    sim::busClearLog();
    // Without an overlay the setting goes straight to the client's register in a single write. The
    // value 0x1D00 is event 7 shifted left by 10 plus list manager 1 shifted left by 8.
    JorvHal_vpdmaSetFrameStartEvent(JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE,
                                    JORVHAL_VPDMA_LM_1, NULL, 0u);
    auto w = sim::busWriteLog();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].addr, 0x4810D000u + JORVHAL_VPDMA_VIP0_LO_Y_CSTAT);
    EXPECT_EQ(w[0].value, 0x1D00u);

    UInt32 ovly[8] = {};
    sim::busClearLog();
    JorvHal_vpdmaSetFrameStartEvent(JORVHAL_VPDMA_CHANNEL_WB2, JORVHAL_VPDMA_FSEVENT_LM_FID2, JORVHAL_VPDMA_LM_3, ovly,
                                    5u);
    // With an overlay the same packing lands in the given word, 5 here, and the bus stays silent:
    // the register changes only when the overlay is loaded.
    EXPECT_EQ(ovly[5], (6u << 10) | (3u << 8));
    EXPECT_TRUE(sim::busWriteLog().empty());
}

/* ------------------------------------------------------------ overlays */

struct OverlayCase {
    const char *name;
    std::vector<UInt32> regs;                       /* offsets from the subsystem base */
    UInt32 size;
    std::vector<UInt32> index;                      /* word indexes (checked where given) */
    std::vector<std::pair<UInt32, UInt32>> blocks;  /* header offset, count */
};

// The test library finds this function by argument lookup and prints the case's name in failure
// output in place of the raw bytes of the structure.
void PrintTo(const OverlayCase &c, std::ostream *os) { *os << c.name; }

// Lists n consecutive register offsets, four bytes apart: run(0x200, 5) goes from 0x200 to 0x210.
std::vector<UInt32> run(UInt32 first, UInt32 n)
{
    std::vector<UInt32> v;
    for (UInt32 i = 0; i < n; i++) v.push_back(first + 4u * i);
    return v;
}

class VpdmaOverlay : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(VpdmaOverlay, SizeIndexesAndHeaders)
{
    const OverlayCase &c = GetParam();
    std::vector<UInt32 *> regs;
    regs.reserve(1);   /* a valid list pointer also for no registers */
    for (UInt32 r : c.regs) regs.push_back(static_cast<UInt32 *>(Jorv_addrToPtr(0x48100000u + r)));
    // The extra last entry is a guard: it must still hold its start value after the call, which
    // shows that no index is written past the number of registers.
    std::vector<UInt32> idx(regs.size() + 1, 0xFFFFFFFFu);
    EXPECT_EQ(JorvHal_vpdmaCalcRegOvlyMemSize(regs.data(), (UInt32)regs.size(), idx.data()), c.size);
    for (size_t i = 0; i < c.index.size(); i++) {
        EXPECT_EQ(idx[i], c.index[i]) << "register " << i;
    }
    EXPECT_EQ(idx[regs.size()], 0xFFFFFFFFu);

    alignas(16) UInt32 ovly[256];
    // The fill shows which words the overlay builder writes: it makes the headers, and the values
    // are left for the caller.
    for (UInt32 &x : ovly) x = kFill;
    EXPECT_EQ(0, JorvHal_vpdmaCreateRegOverlay(regs.data(), (UInt32)regs.size(), ovly));
    UInt32 at = 0;
    for (const auto &b : c.blocks) {
        EXPECT_EQ(ovly[at], b.first);
        EXPECT_EQ(ovly[at + 1], b.second);
        EXPECT_EQ(ovly[at + 2], 0u);
        EXPECT_EQ(ovly[at + 3], 0u);
        EXPECT_EQ(ovly[at + 4], kFill) << "value words are the caller's";
        // Steps over a four-word header and the values, rounded up to a multiple of four words.
        // Five registers take 4 + 8 = 12 words, which is the 48 bytes of that case. After the last
        // block the position must equal the calculated size, so both functions have to split the
        // list alike.
        at += 4u + ((b.second + 3u) / 4u) * 4u;
    }
    EXPECT_EQ(at * 4u, c.size);
    /* Every index points at a value word of a block. */
    for (size_t i = 0; i < regs.size(); i++) {
        EXPECT_LT(idx[i] * 4u, c.size);
    }
}

// A block grows only while each register is exactly four bytes above the one before; a gap, a step
// down or a repeat begins a new one. It also ends at 28 registers, which with the header fill 32
// words. Of thirty registers from 0x300 the last two therefore go to a block at 0x370, with their
// values at words 36 and 37, and the whole takes 160 bytes.
INSTANTIATE_TEST_SUITE_P(
    Blocks, VpdmaOverlay,
    ::testing::Values(
        OverlayCase{"three consecutive", {0x100, 0x104, 0x108}, 32, {4, 5, 6}, {{0x100, 3}}},
        OverlayCase{"gap of 8 bytes", {0x100, 0x108}, 64, {4, 12}, {{0x100, 1}, {0x108, 1}}},
        OverlayCase{"five consecutive", run(0x200, 5), 48, {4, 5, 6, 7, 8}, {{0x200, 5}}},
        OverlayCase{"thirty consecutive", run(0x300, 30), 160,
                    {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                     30, 31, 36, 37},
                    {{0x300, 28}, {0x370, 2}}},
        OverlayCase{"descending", {0x108, 0x104, 0x100}, 96, {4, 12, 20}, {{0x108, 1}, {0x104, 1}, {0x100, 1}}},
        /* The hardware writes consecutive words: a repeated register starts a new block. */
        OverlayCase{"same register twice", {0x100, 0x100}, 64, {4, 12}, {{0x100, 1}, {0x100, 1}}},
        OverlayCase{"four then one", {0x500, 0x504, 0x508, 0x50C, 0x600}, 64, {4, 5, 6, 7, 12},
                    {{0x500, 4}, {0x600, 1}}},
        OverlayCase{"one register", {0x108}, 32, {4}, {{0x108, 1}}},
        OverlayCase{"empty", {}, 0, {}, {}}),
    [](const ::testing::TestParamInfo<OverlayCase> &i) {
        std::string n(i.param.name);
        for (char &ch : n) {
            // Test names may hold only letters, digits and underscores, so "gap of 8 bytes"
            // becomes gap_of_8_bytes. The cast is needed because isalnum is undefined for negative
            // character values.
            ch = (isalnum(static_cast<unsigned char>(ch)) != 0) ? ch : '_';
        }
        return n;
    });

TEST(VpdmaOverlayEdge, RegisterBelowSubsystemBaseRefused)
{
    // The call below is meant to halt its task on an assertion, so this test has to permit that
    // first.
    simtest::allowParks();
    alignas(16) UInt32 ovly[8];
    for (UInt32 &x : ovly) x = kFill;
    // The address is four bytes under the subsystem base 0x48100000. Taken as an unsigned offset
    // it would wrap to 0xFFFFFFFC and put a wild address in the header.
    UInt32 *regs[1] = {static_cast<UInt32 *>(Jorv_addrToPtr(0x480FFFFCu))};
    Int32 result = 0;
    // The task does not run to its end, so false is the expected result, and the list of parks
    // then holds the assertion text that the next lines look at.
    EXPECT_FALSE(sim::runInTask([&] { result = JorvHal_vpdmaCreateRegOverlay(regs, 1u, ovly); }));
    ASSERT_FALSE(sim::parks().empty());
    EXPECT_NE(sim::parks()[0].text.find("gJorvHal_jorvBaseAddress"), std::string::npos);
    EXPECT_EQ(ovly[0], kFill) << "no wrapped header is written";
}

} // namespace
