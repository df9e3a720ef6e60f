/*
 * What the display drivers' tests share: watching the host get its lists
 * back while the display runs.
 */
#ifndef JORV_DISP_TEST_UTIL_H
#define JORV_DISP_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "proxyServer/src/jorv_proxyServerFamilies.h"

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

/* A top-level create or control record handed to a driver as the proxy
 * hands it: a record in host memory reaches the driver as a firmware copy
 * of the size the driver's family declares, and goes back to the host's
 * record, whole, when the driver changed it (at the end of the scope, in
 * the test body). Records elsewhere (NULL, firmware ones, values) go as
 * they are; nested records stay where the host put them. */
class ProxyRecord {
public:
    ProxyRecord(void *rec, UInt32 size) : host_(rec), size_(JORV_PSrvCheckedSize(size))
    {
        if ((nullptr == rec) || !sim::host::owns(sim::host::addrOf(rec), size_)) {
            host_ = nullptr;
            return;
        }
        copy_.resize((size_ + 7u) / 8u);
        memcpy(copy_.data(), rec, size_);
        asRead_ = copy_;
    }
    ~ProxyRecord()
    {
        if ((nullptr != host_) && (copy_ != asRead_)) {
            memcpy(host_, copy_.data(), size_);
        }
    }
    ProxyRecord(const ProxyRecord &) = delete;
    ProxyRecord &operator=(const ProxyRecord &) = delete;
    /* What the driver gets. */
    void *view(void *rec) const { return (nullptr != host_) ? static_cast<void *>(copy_.data()) : rec; }

    static ProxyRecord createArgs(UInt32 drvId, void *rec)
    {
        const TRLX_CreateRecordSizes *e = JORV_PSrvCreateRecordSizes(drvId);
        return ProxyRecord(rec, (nullptr != e) ? e->createArgsSize : 0u);
    }
    static ProxyRecord createStatus(UInt32 drvId, void *rec)
    {
        const TRLX_CreateRecordSizes *e = JORV_PSrvCreateRecordSizes(drvId);
        return ProxyRecord(rec, (nullptr != e) ? e->createStatusSize : 0u);
    }
    /* A value (TRLX_CMD_ARGS_BY_VALUE) is never copied. */
    static ProxyRecord cmdArgs(UInt32 drvId, UInt32 cmd, void *rec)
    {
        const TRLX_CmdRecordSizes e = JORV_PSrvCmdRecordSizes(drvId, cmd);
        return ProxyRecord((TRLX_CMD_ARGS_BY_VALUE == e.argsSize) ? nullptr : rec, e.argsSize);
    }
    static ProxyRecord cmdStatus(UInt32 drvId, UInt32 cmd, void *rec)
    {
        return ProxyRecord(rec, JORV_PSrvCmdRecordSizes(drvId, cmd).statusSize);
    }

private:
    void *host_;
    UInt32 size_;
    mutable std::vector<UInt64> copy_; /* 8-byte aligned, as the proxy's */
    std::vector<UInt64> asRead_;
};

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
