/*
 * Path choice for the single-channel YUV422 sources: the decision table
 * (write-port preferences, down-sampler routes, scaler sharing, colour-space
 * conversion, ancillary data, refusals), each case also failing cleanly.
 */
#include "core/test/jcore_vipResTestUtil.h"

#include <algorithm>
#include <string>

namespace {

using namespace viprestest;

// The success rows anc_port_A, anc_port_B and no_outputs_only_the_input do compare against this,
// so there it demands that no multiplexer field was touched; in refusal rows it is never read.
const std::vector<int> kNoMux(10, -1);

/* mux(): cscSrc, scSrc, chrDsSrc0, chrDsSrc1, rgbSrc, byp0, byp1, hi, lo, multi */
const ChoiceCase kCases[] = {
    {"unscaled_port_A_lower_port", {}, request(0, 0, {{YUV422, 0}}), 0, {PA, YLOW},
     {-1, -1, -1, -1, -1, -1, -1, -1, 0, 1}, {{38, 7}}},
    {"unscaled_port_B_lower_port", {}, request(0, 2, {{YUV422, 0}}), 0, {PB, UVLOW},
     {-1, -1, -1, -1, -1, -1, -1, -1, 0, 1}, {{54, 7}}},
    {"unscaled_port_A_vip1", {}, request(1, 1, {{YUV422, 0}}), 0, {PA, PB, YLOW},
     {-1, -1, -1, -1, -1, -1, -1, -1, 0, 1}, {{108, 7}}},
    {"unscaled_port_B_vip1", {}, request(1, 2, {{YUV422, 0}}), 0, {PB, UVLOW},
     {-1, -1, -1, -1, -1, -1, -1, -1, 0, 1}, {{124, 7}}},
    {"y_low_held_gives_y_up_bypassed", {YLOW}, request(0, 0, {{YUV422, 0}}), 0, {PA, DS0, YUP},
     {-1, -1, 3, -1, -1, 1, -1, 0, -1, -1}, {{102, 7}}},
    {"y_up_held_too_gives_uv_up", {YLOW, YUP}, request(0, 0, {{YUV422, 0}}), 0, {PA, DS1, UVUP},
     {-1, -1, -1, 3, -1, 1, 1, 0, -1, -1}, {{103, 7}}},
    {"y_up_without_its_down_sampler", {YLOW, DS0}, request(0, 0, {{YUV422, 0}}), -1, {}, kNoMux, {}},
    {"no_write_port_at_all", {YLOW, YUP, UVUP}, request(0, 0, {{YUV422, 0}}), -1, {}, kNoMux, {}},
    {"secondary_never_takes_the_lower_port", {}, request(0, 3, {{YUV422, 0}}), 0, {SEC, DS0, YUP},
     {-1, -1, 5, -1, -1, 1, -1, 0, -1, -1}, {{102, 7}}},
    {"secondary_second_down_sampler", {DS0}, request(1, 3, {{YUV422, 0}}), 0, {SEC, DS1, UVUP},
     {-1, -1, -1, 5, -1, 1, 1, 0, -1, -1}, {{173, 7}}},
    {"two_scaled_outputs_one_scaler", {}, request(0, 0, {{YUV422, 1}, {YUV420, 1}}), 0,
     {PA, SC, DS0, DS1, YUP, YLOW, UVLOW}, {-1, 2, 1, 1, -1, 1, 0, 0, 0, 0}, {{102, 7}, {104, 2, 105, 6}}},
    {"yuv420_port_prefers_lower_set", {}, request(0, 2, {{YUV420, 0}}), 0, {PB, DS1, YLOW, UVLOW},
     {-1, -1, -1, 4, -1, -1, 0, -1, 0, 0}, {{104, 2, 105, 6}}},
    {"yuv420_port_upper_set_when_lower_held", {UVLOW}, request(0, 0, {{YUV420, 0}}), 0, {PA, DS0, YUP, UVUP},
     {-1, -1, 3, -1, -1, 0, 0, 0, -1, -1}, {{102, 2, 103, 6}}},
    {"yuv420_secondary_prefers_upper_set", {}, request(0, 3, {{YUV420, 1}}), 0, {SEC, SC, DS0, YUP, UVUP},
     {-1, 4, 1, -1, -1, 0, 0, 0, -1, -1}, {{102, 2, 103, 6}}},
    {"yuv420_secondary_lower_set_when_upper_held", {YUP}, request(0, 3, {{YUV420, 0}}), 0, {SEC, DS1, YLOW, UVLOW},
     {-1, -1, -1, 5, -1, -1, 0, -1, 0, 0}, {{104, 2, 105, 6}}},
    {"yuv422sp_lower_set_only", {}, request(0, 0, {{YUV422SP, 1}}), 0, {PA, SC, DS1, YLOW, UVLOW},
     {-1, 2, -1, 1, -1, -1, 1, -1, 0, 0}, {{104, 1, 105, 5}}},
    {"yuv422sp_fails_with_the_lower_set_held", {YLOW}, request(0, 0, {{YUV422SP, 0}}), -1, {}, kNoMux, {}},
    {"rgb888_from_port_A_upper_set", {}, request(0, 0, {{RGB888, 0}}), 0, {PA, COMP, CSC, DS0, YUP, UVUP},
     {1, -1, 0, -1, 1, 0, 0, 1, -1, -1}, {{106, 6}}},
    {"rgb888_from_port_A_lower_set", {DS0}, request(0, 0, {{RGB888, 0}}), 0, {PA, CSC, DS1, YLOW, UVLOW},
     {1, -1, -1, 0, -1, -1, 0, -1, 1, 0}, {{107, 6}}},
    {"yuv444_bypasses_the_converter", {}, request(1, 2, {{YUV444, 0}}), 0, {PB, COMP, CSC, DS0, YUP, UVUP},
     {2, -1, 0, -1, 1, 0, 0, 1, -1, -1}, {{176, 6}}},
    {"anc_port_A", {}, request(0, 1, {{ANC, 0}}), 0, {PA, PAANC, PB}, kNoMux, {{70, 8}}},
    {"anc_port_B", {}, request(1, 2, {{ANC, 0}}), 0, {PB, PBANC}, kNoMux, {{156, 8}}},
    {"anc_from_secondary", {}, request(0, 3, {{ANC, 0}}), -1, {}, kNoMux, {}},
    {"scaled_anc", {}, request(0, 0, {{ANC, 1}}), -1, {}, kNoMux, {}},
    {"scaled_rgb888", {}, request(0, 0, {{RGB888, 1}}), -1, {}, kNoMux, {}},
    {"format_6", {}, request(0, 0, {{6, 0}}), -1, {}, kNoMux, {}},
    {"sixteen_bit_port_A_with_port_B_held", {PB}, request(0, 1, {{YUV422, 0}}), -1, {}, kNoMux, {}},
    {"no_outputs_only_the_input", {}, request(0, 3, {}), 0, {SEC}, kNoMux, {}},
    {"two_rgb888_outputs_exclusive", {}, request(0, 0, {{RGB888, 0}, {RGB888, 0}}), -1, {}, kNoMux, {}},
    /* One converter describes one output: the second would share channel
     * 106 and hold every sub-block twice. */
    {"two_rgb888_outputs_shared", {}, request(0, 3, {{RGB888, 0}, {RGB888, 0}}, JCORE_VIP_RES_ALLOC_SHARED, 0u), -1,
     {}, kNoMux, {}},
};

// Each row runs on a new fixture object whose SetUp initialises the resource manager and the
// allocator again, so rows do not depend on their order.
class Yuv422ChoiceTest : public VipResTest, public ::testing::WithParamInterface<ChoiceCase> {};

// runChoice compares status, held ids, multiplexers and channels with the row. The body then
// checks what the row does not spell out, the handles and the converter setup, and derives the
// expected values from the row's held list and input source.
TEST_P(Yuv422ChoiceTest, DecisionTable)
{
    const ChoiceCase &c = GetParam();
    Jcore_VipResObj o;
    if (!runChoice(c, o)) {
        return;
    }
    const UInt32 vip = static_cast<UInt32>(c.req.vipInstId);
    // runChoice has already matched c.held against the object, so the expected list can stand for
    // what the path really holds. A scaler or converter handle must be present exactly when its
    // sub-block is held.
    const bool sc = (std::find(c.held.begin(), c.held.end(), SC) != c.held.end());
    const bool csc = (std::find(c.held.begin(), c.held.end(), CSC) != c.held.end());
    EXPECT_EQ(sc ? gJcore_vipResCommonObj.scHandle[vip] : NULL, o.resInfo.scHalHandle);
    EXPECT_EQ(csc ? gJcore_vipResCommonObj.cscHandle[vip] : NULL, o.resInfo.cscHalHandle);
    if (csc) {
        // Looking at output 0 alone is enough because every row that holds the converter has a
        // single output, either RGB888 or YUV444. A row that mixes formats would need its own
        // check.
        const bool rgb = (RGB888 == static_cast<int>(c.req.outParams[0].format));
        // RGB888 output needs a real conversion, so bypass is 0 and the mode is 7. YUV444 still
        // holds the converter but passes through it, with bypass 1 and mode 0xFFFF, the same
        // values a reset object has.
        EXPECT_EQ(rgb ? 0u : 1u, o.cscConfig.bypass);
        EXPECT_EQ(rgb ? 7u : 0xFFFFu, o.cscConfig.mode);
        EXPECT_EQ(nullptr, o.cscConfig.coeff);
    }
    // Source 3 holds SEC and no parser port, so it has no parser handle. Source 2 uses index 1,
    // while sources 0 and 1 use index 0. In unscaled_port_A_vip1, source 1 holds both PA and PB,
    // yet the handle expected is vipHandle[1][0].
    const bool sec = (3 == c.req.inSrc);
    EXPECT_EQ(sec ? NULL : gJcore_vipResCommonObj.vipHandle[vip][(2 == c.req.inSrc) ? 1 : 0],
              o.resInfo.vipHalHandle);

    // Reached only by rows that succeeded; it frees the path and requires the table and mirrors to
    // equal the snapshot taken before the request.
    releaseChoice(o);
}

// Names come from the first column, and gtest rejects duplicates, so a new row needs a name of its
// own.
INSTANTIATE_TEST_SUITE_P(Cases, Yuv422ChoiceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChoiceCase> &i) { return std::string(i.param.what); });

TEST_F(VipResTest, TwoUnscaledCapturesOnPortsAAndBOfOneVip)
{
    Jcore_VipResObj a = {}, b = {};
    // Source 0 matters here: the table shows source 1 also holding PB, which would collide with
    // the second exclusive request. With source 0 this path needs PA and YLOW, the next one PB and
    // UVLOW, so the two share no sub-block.
    ASSERT_EQ(JORV_SOK, allocPath(a, request(1, 0, {{YUV422, 0}}, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 1u)));
    ASSERT_EQ(JORV_SOK, allocPath(b, request(1, 2, {{YUV422, 0}}, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 2u)));
    // Both objects are read after the second allocation. The channels match those of the single
    // captures on VIP 1 in the table, 108 for port A and 124 for port B.
    EXPECT_EQ(std::vector<int>({108, 7}), chans(a, 0));
    EXPECT_EQ(std::vector<int>({124, 7}), chans(b, 0));
}

TEST_F(VipResTest, ASecondScaledOutputKeepsTheScalerSourceOfTheFirst)
{
    Jcore_VipResObj o = {};
    ASSERT_EQ(JORV_SOK, allocPath(o, request(0, 2, {{YUV422, 1}, {YUV422, 1}})));
    // The scaler has one source for the whole path. Port B gives 3 here, where the scaled rows
    // from port A give 2 and the secondary input gives 4.
    EXPECT_EQ(3, o.muxInfo.scSrc);
    // Two scaled outputs still count as one allocation of the scaler, so a single release brings
    // the count back.
    EXPECT_EQ(1, gJcore_vipResCommonObj.globalResTable[0][SC].allocCnt);
    // The scaled outputs take the two upper write ports in turn, channel 102 first and then 103.
    EXPECT_EQ(std::vector<int>({102, 7}), chans(o, 0));
    EXPECT_EQ(std::vector<int>({103, 7}), chans(o, 1));
    // Each output goes through its own down-sampler. Both must read 1, the value the scaled rows
    // of the table use, whereas an unscaled output from port B would read 4.
    EXPECT_EQ(1, o.muxInfo.chrDsSrc[0]);
    EXPECT_EQ(1, o.muxInfo.chrDsSrc[1]);
}

} // namespace
