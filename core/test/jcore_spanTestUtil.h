/*
 * Helpers of the path-core tests of a picture's place in its frame: the
 * positions and sizes at and around the 32-bit wrap, the refusal a core
 * prints, and the run of setFormat and a run-time position that the cores
 * configured by format share.
 */
#ifndef JCORE_SPAN_TEST_UTIL_H
#define JCORE_SPAN_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/src/jcore.h"
#include "core/test/jcore_testUtil.h"

namespace jcoretest {

/* A picture of size units at pos in a frame of extent units: whether it
 * lies inside the frame. Positions are even (the cores refuse odd ones for
 * their own reason). */
struct SpanCase {
    UInt32 pos, size, extent;
    bool fits;
};

inline std::vector<SpanCase> spanCases()
{
    return {
        {0xFFFFFD30u, 720u, 1920u, false}, /* the sum wraps to 0 */
        {0xFFFFFD32u, 720u, 1920u, false}, /* ... to 2 */
        {0xFFFFFFFEu, 720u, 1920u, false}, /* ... to 718 */
        {0x80000000u, 720u, 1920u, false},
        {1920u, 720u, 1920u, false},
        {1922u, 720u, 1920u, false},
        {1202u, 720u, 1920u, false},       /* two past the edge */
        {1200u, 720u, 1920u, true},        /* ends on the edge */
        {1198u, 720u, 1920u, true},        /* short of it: a filler completes the frame */
        {0u, 1920u, 1920u, true},
    };
}

/* The sum a refusal prints: pos + size, held at the top where it wraps. */
inline std::string spanEnd(const SpanCase &c)
{
    const unsigned long long end = static_cast<unsigned long long>(c.pos) + c.size;
    return std::to_string((end > 0xFFFFFFFFull) ? 0xFFFFFFFFull : end);
}

/* The refusal a core prints for a span case along one axis, its position
 * named as the core names it. */
inline std::string spanRefusal(const SpanCase &c, bool alongX, const char *xName, const char *yName)
{
    return std::string(alongX ? "Frame Width (" : "Frame Height (") + std::to_string(c.extent) +
           (alongX ? ") less than Width + " : ") less than Height + ") + (alongX ? xName : yName) + " (" + spanEnd(c) +
           ")!!\n";
}

/* Test name of a span case along one axis (X: width, Y: height). */
inline std::string spanName(const SpanCase &c, bool alongX)
{
    return std::string(alongX ? "X_" : "Y_") + std::to_string(c.size) + "_at_" + std::to_string(c.pos) + "_in_" +
           std::to_string(c.extent);
}

inline std::ostream &operator<<(std::ostream &os, const SpanCase &c)
{
    return os << c.size << " at " << c.pos << " in " << c.extent << (c.fits ? " fits" : " does not fit");
}

/* For a core configured by format (RtParams: its run-time record, input
 * frame then position): f (the picture at the origin of its frame) placed
 * per the case, through setFormat and then as a run-time position on
 * channel 0 of h. A refusal prints the frame message, stores nothing and
 * leaves the descriptor set (mem, laid out in the size bytes at bytes) as
 * programDesc wrote it. */
template <typename RtParams>
void expectFormatSpan(const Jcore_Ops &ops, Jcore_Handle h, Jcore_Format f, const SpanCase &c, bool alongX,
                      const Jcore_DescMem *mem, UInt8 *bytes, size_t size)
{
    const Int32 expected = c.fits ? JORV_SOK : TRLX_EINVALID_PARAMS;
    const std::string message = spanRefusal(c, alongX, "startX", "startY");
    Jcore_Format placed = f;
    (alongX ? placed.startX : placed.startY) = c.pos;
    Jcore_Format before;
    ASSERT_EQ(JORV_SOK, ops.getFormat(h, 0u, &before));
    EXPECT_EQ(expected, ops.setFormat(h, 0u, &placed));
    Jcore_Format back;
    ASSERT_EQ(JORV_SOK, ops.getFormat(h, 0u, &back));
    if (!c.fits) {
        EXPECT_EQ(1u, count(log(), message));
        EXPECT_EQ(0, memcmp(&back, &before, sizeof(back))) << "nothing stored";
    }

    /* The same position as a run-time change of the picture at the origin. */
    ASSERT_EQ(JORV_SOK, ops.setFormat(h, 0u, &f));
    ASSERT_EQ(JORV_SOK, ops.programDesc(h, 0u, 0u, mem));
    const std::vector<UInt8> programmed(bytes, bytes + size);
    Jorv_PosConfig pos = {alongX ? c.pos : 0u, alongX ? 0u : c.pos};
    const RtParams rt = {NULL, &pos};
    EXPECT_EQ(expected, ops.updateRtMem(h, mem, 0u, &rt, 0u));
    ASSERT_EQ(JORV_SOK, ops.getFormat(h, 0u, &back));
    if (!c.fits) {
        EXPECT_EQ(2u, count(log(), message));
        EXPECT_EQ(0u, alongX ? back.startX : back.startY);
        EXPECT_EQ(programmed, std::vector<UInt8>(bytes, bytes + size)) << "the set keeps its descriptors";
    } else {
        EXPECT_EQ(c.pos, alongX ? back.startX : back.startY);
    }
}

} // namespace jcoretest

#endif
