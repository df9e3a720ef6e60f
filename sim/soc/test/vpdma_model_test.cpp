/*
 * The simulated DMA's memory rule: what a posted list moves (an inbound
 * descriptor's buffer as its transfer size and data type give it, a
 * configuration payload, a completion record) and what a path behind the
 * VPDMA reads and writes lies in host memory or in memory the firmware
 * declared as its DMA memory; any other transfer stops the process with
 * "DMA transfer outside host memory" and the range.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <ostream>

#include "common/src/jorv_utils.h"
#include "hal/regs/jorvhal_deiRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_hostaccess.h"

namespace {

// Each case writes descriptors into one shared list, posts it as list 0 from a task, and then
// expects either one completion or the end of the process with a matching report. A case's builder
// returns the list's length in bytes, which post hands to the driver call. The builders start at
// offset 0, so a list must be posted before the next one is built. Buffers that are not under test
// come from host memory, which leaves a single transfer able to break the rule.
struct alignas(16) List {
    UInt32 w[64];
    Ptr at(UInt32 byteOffset) { return reinterpret_cast<UInt8 *>(w) + byteOffset; }
};

List gList;
/* Firmware memory no driver declared, and memory declared as a pool is. */
alignas(32) UInt8 gFirmwareData[4096];
// It counts as DMA memory only once a case declares it. The buffer placed here takes 16 lines of
// 128 bytes, 2048 of the 4096.
alignas(32) UInt8 gDeclaredPool[4096];

// This is the first address past host memory, so a buffer of n bytes placed at hostEnd() - n just
// fits.
UInt32 hostEnd() { return sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE; }

/* An inbound descriptor of the bypass path: lines lines of width pixels of
 * interleaved 4:2:2, pitch bytes apart (skip: every other line). */
UInt32 inbound(UInt32 addr, UInt32 width, UInt32 lines, UInt32 pitch, bool skip = false)
{
    JorvHal_VpdmaInDescParams p = {};
    p.channel = JORVHAL_VPDMA_CHANNEL_BP0;
    p.nextChannel = JORVHAL_VPDMA_CHANNEL_BP0;
    p.dataType = JORVHAL_VPDMA_CHANDT_YC422;
    // The sizes are narrowed to 16 bits here, so a caller's width, line count or pitch must stay
    // below 65536.
    p.transWidth = static_cast<UInt16>(width);
    p.transHeight = static_cast<UInt16>(lines);
    p.frameWidth = static_cast<UInt16>(width);
    p.frameHeight = static_cast<UInt16>(lines);
    p.lineStride = static_cast<UInt16>(pitch);
    // Skipping doubles the distance between lines: a pitch of 128 puts them 256 bytes apart, the
    // figure the report must show.
    p.lineSkip = skip ? JORVHAL_VPDMA_LS_2 : JORVHAL_VPDMA_LS_1;
    (void)JorvHal_vpdmaCreateInBoundDataDesc(gList.at(0), &p);
    JorvHal_vpdmaSetDescAddress(gList.at(0), 0u, Jorv_addrToPtr(addr));
    // A data descriptor takes 32 bytes and the configuration descriptor below 16; the value
    // returned becomes the posted list size.
    return 32u;
}

// The descriptor is indirect: it holds only the payload's address and length, so the payload is a
// separate read, which the DMA check must cover.
UInt32 payload(UInt32 addr, UInt32 bytes)
{
    JorvHal_vpdmaCreateConfigDesc(gList.at(0), JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, bytes, Jorv_addrToPtr(addr), NULL, 0u);
    return 16u;
}

UInt32 completionRecord(UInt32 record)
{
    JorvHal_VpdmaOutDescParams p = {};
    p.channel = JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA;
    p.nextChannel = p.channel;
    p.dataType = JORVHAL_VPDMA_CHANDT_Y422;
    p.lineStride = 1440u;
    (void)JorvHal_vpdmaCreateOutBoundDataDesc(gList.at(0), &p);
    // The data buffer is in host memory, so only the record's address can stop the process.
    JorvHal_vpdmaSetDescAddress(gList.at(0), 0u, sim::host::alloc(1440u, 16u));
    JorvHal_vpdmaSetWriteDesc(gList.at(0), 1u);
    JorvHal_vpdmaSetOutDescAddress(gList.at(0), Jorv_addrToPtr(record));
    return 32u;
}

/* A noise-filter block whose luma output starts at outY: 64 x 16 pixels,
 * rows 64 bytes apart. */
UInt32 noiseFilter(UInt32 outY)
{
    (void)sim::nfPath();
    // The block takes its frame size from this register. At 64 by 16 with rows 64 bytes apart, the
    // luma output covers 1024 bytes.
    sim::procModels().nf.poke(JORVHAL_NF_REG_OFFSET(1),
                              JorvHal_NfReg1Width::put(64u) | JorvHal_NfReg1Height::put(16u));
    const auto out = [](UInt32 at, JorvHal_VpdmaChannel ch, Ptr addr) {
        JorvHal_VpdmaOutDescParams p = {};
        p.channel = ch;
        p.nextChannel = ch;
        p.dataType = JORVHAL_VPDMA_CHANDT_Y420;
        p.lineStride = 64u;
        (void)JorvHal_vpdmaCreateOutBoundDataDesc(gList.at(at), &p);
        JorvHal_vpdmaSetDescAddress(gList.at(at), 0u, addr);
    };
    out(0u, JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA, Jorv_addrToPtr(outY));
    // Chroma of 4:2:0 has half the lines, hence 8 rows of 64 bytes. It and the input below lie in
    // host memory, so luma alone is tested.
    out(32u, JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA, sim::host::alloc(64u * 8u, 16u));
    JorvHal_VpdmaInDescParams p = {};
    p.channel = JORVHAL_VPDMA_CHANNEL_NF_RD;
    p.nextChannel = p.channel;
    p.dataType = JORVHAL_VPDMA_CHANDT_YC422;
    p.transWidth = p.frameWidth = 64u;
    p.transHeight = p.frameHeight = 16u;
    p.lineStride = 128u;
    (void)JorvHal_vpdmaCreateInBoundDataDesc(gList.at(64u), &p);
    JorvHal_vpdmaSetDescAddress(gList.at(64u), 0u, sim::host::alloc(128u * 16u, 16u));
    // Three descriptors of 32 bytes: luma out at 0, chroma out at 32, input at 64.
    return 96u;
}

struct DmaCase {
    const char *name;
    // Building is deferred until the test runs. The table is set up at program start, before the
    // fixture, and a builder allocates host memory or declares a DMA area as it runs.
    std::function<UInt32()> build; /* writes the list, returns its bytes */
    const char *stop;              /* the report (a regular expression), or NULL: the list runs */
};

const DmaCase kCases[] = {
    {"an inbound buffer ending where host memory ends", [] { return inbound(hostEnd() - 16u * 128u, 64u, 16u, 128u); },
     nullptr},
    {"its last line one pixel past the end",
     [] { return inbound(hostEnd() - 15u * 144u - 128u, 65u, 16u, 144u); },
     "DMA transfer outside host memory: vpdma list 0, inbound channel 186 \\(data type 7\\) reads "
     "0x[0-9a-f]+\\.\\.0x[0-9a-f]+ \\(line 15 of 16, every 144 bytes\\)"},
    {"every other line, the last of them past the end",
     [] { return inbound(hostEnd() - 7u * 256u - 112u, 64u, 8u, 128u, true); },
     "vpdma list 0, inbound channel 186 .* \\(line 7 of 8, every 256 bytes\\)"},
    {"an inbound buffer in firmware memory", [] { return inbound(Jorv_ptrToAddr(gFirmwareData), 64u, 16u, 128u); },
     "DMA transfer outside host memory: vpdma list 0, inbound channel 186 .* \\(line 0 of 16"},
    {"an inbound buffer in memory the firmware declared for its DMA",
     [] {
         // The area is declared before the list is posted, since the check runs on the transfers
         // of the posted list.
         Jorv_hostAccessDmaArea(gDeclaredPool, sizeof gDeclaredPool);
         return inbound(Jorv_ptrToAddr(gDeclaredPool), 64u, 16u, 128u);
     },
     nullptr},
    {"a configuration payload in firmware memory", [] { return payload(Jorv_ptrToAddr(gFirmwareData), 64u); },
     "DMA transfer outside host memory: vpdma list 0, configuration payload \\(destination 0\\) reads"},
    {"a configuration payload past the end of host memory", [] { return payload(hostEnd() - 48u, 64u); },
     "configuration payload .* byte 0x[0-9a-f]+ is neither host memory nor a DMA area of the firmware"},
    {"a completion record in firmware memory", [] { return completionRecord(Jorv_ptrToAddr(gFirmwareData)); },
     "DMA transfer outside host memory: vpdma, completion record of channel 102 writes"},
    {"a path's output ending where host memory ends", [] { return noiseFilter(hostEnd() - 16u * 64u); }, nullptr},
    {"a path's output past the end", [] { return noiseFilter(hostEnd() - 16u * 64u + 16u); },
     "DMA transfer outside host memory: noise filter path luma output writes 0x[0-9a-f]+\\.\\.0x[0-9a-f]+ "
     "\\(line 15 of 16, every 64 bytes\\)"},
};

void PrintTo(const DmaCase &c, std::ostream *os) { *os << c.name; }

class VpdmaDmaCheckDeathTest : public ::testing::TestWithParam<DmaCase> {
protected:
    void SetUp() override
    {
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::procModels();
        sim::vpdma().setFirmwareRunning(true);
        sim::vpdma().setListMode(0u, sim::VpdmaModel::ListMode::MemToMem);
        // Builders fill only the words they need, so clearing the list keeps descriptors of an
        // earlier, longer case out of this one.
        memset(&gList, 0, sizeof gList);
    }

    static void post(UInt32 bytes)
    {
        // The inner assertion can only leave the lambda, so the outer one checks separately that
        // runInTask succeeded.
        ASSERT_TRUE(sim::runInTask(
            [&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(0u, JORVHAL_VPDMA_LT_NORMAL, gList.w, bytes, 1u)); }));
    }
};

TEST_P(VpdmaDmaCheckDeathTest, ATransferOutsideHostMemoryStopsTheProcess)
{
    const DmaCase &c = GetParam();
    if (nullptr != c.stop) {
        // GoogleTest runs this statement in a child process and matches the pattern against its
        // error output. Building inside the statement keeps the list and the abort away from the
        // parent.
        EXPECT_DEATH(post(c.build()), c.stop);
        return;
    }
    post(c.build());
    EXPECT_EQ(1u, sim::vpdma().completions(0u)) << "the list ran to its end";
}

// GoogleTest accepts only letters, digits and underscores in these names, and the case names are
// free text, so they go through caseName first.
INSTANTIATE_TEST_SUITE_P(Transfers, VpdmaDmaCheckDeathTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DmaCase> &info) {
                             return simtest::caseName(info.param.name);
                         });

} // namespace
