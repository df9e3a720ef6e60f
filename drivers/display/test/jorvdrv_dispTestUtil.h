/*
 * What the display drivers' tests share: watching the host get its lists
 * back while the display runs.
 */
#ifndef JORVDRV_DISPTESTUTIL_H
#define JORVDRV_DISPTESTUTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "sim/core/sim.h"
#include "sim/host/host_proc.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

/* Runs ticks of virtual time one at a time. After each: tick() (the test's
 * doings), then takeBack() the lists the host dequeues (their ids into
 * *back), then a check that no set opened since fetches on channel ch a
 * buffer of a list already back (list id's buffers lie at
 * base + id * stride). */
template <typename Tick, typename TakeBack>
void runWatchingReturnedLists(UInt32 ticks, UInt32 ch, UInt32 base, UInt32 stride, Tick tick, TakeBack takeBack,
                              std::vector<UInt32> *back)
{
    size_t checked = sim::vpdma().scanOut().size();
    for (UInt32 t = 0; t < ticks; t++) {
        sim::advance(1u);
        tick();
        takeBack(back);
        const std::vector<sim::VpdmaScanOut> &recs = sim::vpdma().scanOut();
        for (; checked < recs.size(); checked++) {
            for (const auto &f : recs[checked].fetches) {
                const UInt32 id = (f.address - base) / stride;
                EXPECT_TRUE((f.channel != ch) || (f.address < base) ||
                            (std::find(back->begin(), back->end(), id) == back->end()))
                    << "tick " << sim::ticks() << " fetches list " << id << " after it went back";
            }
        }
    }
}

/* A display channel as a test drives it. */
struct DispChannel {
    std::function<TRLX_FrameList *(UInt32 id)> hostList; /* list id's buffers at base + id * stride */
    std::function<Int32(TRLX_FrameList *)> queue;
    std::function<Int32(TRLX_FrameList *)> dequeue;
    std::function<Int32(UInt32 cmd)> control;
    std::function<TRLX_Frame *()> halfFirst; /* the first frame of the list whose field 0 alone is programmed */
    UInt32 channel, base, stride;
};

/* Interlaced: six lists queued and started, the host rewrites list 3's
 * field-1 row outside host memory between its fields, so that its field 1
 * cannot be programmed; no set ever fetches a list that went back to the
 * host (for 400 ticks), and after the stop each list has come back once. */
inline void rewriteBetweenFieldsNeverShowsAReturnedList(const DispChannel &c)
{
    TRLX_Frame *frame = nullptr;
    for (UInt32 i = 0; i < 6u; i++) {
        TRLX_FrameList *l = c.hostList(i);
        frame = (3u == i) ? l->frames[0] : frame;
        ASSERT_EQ(TRLX_SOK, c.queue(l));
    }
    ASSERT_EQ(TRLX_SOK, c.control(TRLX_CMD_START));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    const auto takeBack = [&](std::vector<UInt32> *ids) {
        while (TRLX_SOK == c.dequeue(out)) {
            ids->push_back((Jorv_ptrToAddr(out->frames[0]->addr[0][0]) - c.base) / c.stride);
        }
    };
    bool rewritten = false;
    const auto tick = [&] {
        if (!rewritten && (frame == c.halfFirst())) {
            frame->addr[1][0] = Jorv_addrToPtr(0x90000000u); /* not host memory */
            rewritten = true;
        }
    };
    std::vector<UInt32> back;
    runWatchingReturnedLists(400u, c.channel, c.base, c.stride, tick, takeBack, &back);
    EXPECT_TRUE(rewritten);
    ASSERT_EQ(TRLX_SOK, c.control(TRLX_CMD_STOP));
    takeBack(&back);
    std::sort(back.begin(), back.end());
    EXPECT_EQ((std::vector<UInt32>{0u, 1u, 2u, 3u, 4u, 5u}), back) << "each list back once";
}

#endif
