/*
 * Path choice for the RGB888 sources (parser port A, the compositor input):
 * pass-through RGB and ancillary outputs, YUV outputs through the one
 * converter and scaler of a request, fallbacks and refusals.
 */
#include "core/test/jcore_vipResTestUtil.h"

#include <string>

namespace {

using namespace viprestest;

// Ten entries, one per field that mux() returns, each at the reset value -1. Refusal rows carry it
// only as filler, since runChoice returns before it compares the multiplexers.
const std::vector<int> kNoMux(10, -1);

// Held ids must be listed in ascending order, because held() scans them upwards and the vectors
// are compared element by element. In yuv420_twice_both_pairs, output 0 gets channel 102 with type
// 2 and 103 with type 6, output 1 gets 104 and 105 with the same types, and both down-sampler
// sources read 2. A third such output finds no pair left and is refused.
const ChoiceCase kCases[] = {
    {"anc_rgb_yuv422_on_an_idle_vip", {}, request(0, 7, {{ANC, 0}, {RGB888, 0}, {YUV422, 0}}), 0,
     {PA, PAANC, PB, CSC, DS0, YUP, YLOW, UVLOW}, {4, -1, 2, -1, -1, 1, -1, 0, 1, 1}, {{70, 8}, {107, 6}, {102, 7}}},
    {"rgb_then_yuv422sp_needs_the_lower_pair_twice", {}, request(0, 7, {{RGB888, 0}, {YUV422SP, 0}}), -1, {}, kNoMux,
     {}},
    {"yuv420_then_yuv422_has_no_uv_up", {}, request(0, 7, {{YUV420, 0}, {YUV422, 0}}), -1, {}, kNoMux, {}},
    {"yuv420_twice_both_pairs", {}, request(0, 7, {{YUV420, 0}, {YUV420, 0}}), 0,
     {PA, PB, CSC, DS0, DS1, YUP, UVUP, YLOW, UVLOW}, {4, -1, 2, 2, -1, 0, 0, 0, 0, 0},
     {{102, 2, 103, 6}, {104, 2, 105, 6}}},
    {"yuv420_three_times", {}, request(0, 7, {{YUV420, 0}, {YUV420, 0}, {YUV420, 0}}), -1, {}, kNoMux, {}},
    {"compositor_rgb888", {}, request(0, 8, {{RGB888, 0}}), 0, {COMP, YUP, UVUP},
     {-1, -1, -1, -1, 0, -1, -1, 1, -1, -1}, {{106, 6}}},
    {"port_B_held_elsewhere", {PB}, request(0, 7, {{YUV422, 0}}), -1, {}, kNoMux, {}},
    {"scaled_yuv422_and_yuv420_share_the_scaler", {}, request(0, 7, {{YUV422, 1}, {YUV420, 1}}), 0,
     {PA, PB, CSC, SC, DS0, DS1, YUP, YLOW, UVLOW}, {4, 1, 1, 1, -1, 1, 0, 0, 0, 0}, {{102, 7}, {104, 2, 105, 6}}},
    {"scaled_then_unscaled_yuv422", {}, request(0, 7, {{YUV422, 1}, {YUV422, 0}}), 0,
     {PA, PB, CSC, SC, DS0, DS1, YUP, UVUP}, {4, 1, 1, 2, -1, 1, 1, 0, -1, -1}, {{102, 7}, {103, 7}}},
    {"rgb_then_yuv420_upper_set", {}, request(0, 7, {{RGB888, 0}, {YUV420, 0}}), 0,
     {PA, PB, CSC, DS0, YUP, UVUP, YLOW, UVLOW}, {4, -1, 2, -1, -1, 0, 0, 0, 1, 1}, {{107, 6}, {102, 2, 103, 6}}},
    {"no_outputs_port_A", {}, request(0, 7, {}), 0, {PA, PB}, kNoMux, {}},
    {"no_outputs_compositor", {}, request(1, 8, {}), 0, {COMP}, {-1, -1, -1, -1, 0, -1, -1, -1, -1, -1}, {}},
    {"vip1_compositor_yuv422", {}, request(1, 8, {{YUV422, 0}}), 0, {COMP, CSC, DS0, YUP},
     {5, -1, 2, -1, 0, 1, -1, 0, -1, -1}, {{172, 7}}},
    {"vip1_anc", {}, request(1, 7, {{ANC, 0}}), 0, {PA, PAANC, PB}, kNoMux, {{140, 8}}},
    {"yuv422sp_lower_set", {}, request(0, 8, {{YUV422SP, 1}}), 0, {COMP, CSC, SC, DS1, YLOW, UVLOW},
     {5, 1, -1, 1, 0, -1, 1, -1, 0, 0}, {{104, 1, 105, 5}}},
    {"scaled_rgb888", {}, request(0, 7, {{RGB888, 1}}), -1, {}, kNoMux, {}},
    {"anc_from_the_compositor", {}, request(0, 8, {{ANC, 0}}), -1, {}, kNoMux, {}},
    {"yuv444", {}, request(0, 7, {{YUV444, 0}}), -1, {}, kNoMux, {}},
    {"format_6", {}, request(0, 8, {{6, 0}}), -1, {}, kNoMux, {}},
};

class Rgb888ChoiceTest : public VipResTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Rgb888ChoiceTest, DecisionTable)
{
    const ChoiceCase &c = GetParam();
    Jcore_VipResObj o;
    // False means a refusal row: runChoice has then compared the snapshots and the reset object,
    // and there is no path to release.
    if (!runChoice(c, o)) {
        return;
    }
    const UInt32 vip = static_cast<UInt32>(c.req.vipInstId);
    // Source 7 reports the handle at index 0 of its VIP; the rows with source 8 take the
    // compositor and must leave it NULL.
    EXPECT_EQ((7 == c.req.inSrc) ? gJcore_vipResCommonObj.vipHandle[vip][0] : NULL, o.resInfo.vipHalHandle);
    // The first multiplexer field is cscSrc, so rows without the converter, such as
    // compositor_rgb888, skip this block.
    if (-1 != c.mux[0]) {
        /* The converter turns RGB into YUV. */
        EXPECT_EQ(0u, o.cscConfig.bypass);
        // Reset leaves mode at 0xFFFF, so 6 can only come from the allocation.
        EXPECT_EQ(6u, o.cscConfig.mode);
        EXPECT_EQ(gJcore_vipResCommonObj.cscHandle[vip], o.resInfo.cscHalHandle);
        EXPECT_EQ(1, gJcore_vipResCommonObj.globalResTable[vip][CSC].allocCnt) << "taken once per request";
    }
    // The snapshot compared here was taken after the other driver took its sub-blocks, so those
    // must survive the release.
    releaseChoice(o);
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Rgb888ChoiceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChoiceCase> &i) { return std::string(i.param.what); });

} // namespace
