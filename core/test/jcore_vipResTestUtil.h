/*
 * Fixture of the VIP resource allocator tests: the resource manager, the
 * parser ports and the allocator up, requests run in a task, and snapshots
 * of everything a request may change (global table, resource-manager
 * mirrors).
 */
#ifndef JCORE_VIP_RES_TEST_UTIL_H
#define JCORE_VIP_RES_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string.h>

#include <initializer_list>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "core/jcore_vipRes.h"
#include "core/src/jcore_vipResCommon.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_vip.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/soc/vpdma_model.h"
#include "sim/soc/vip_model.h"
#include "trlx.h"

namespace viprestest {

/* What a request may change outside its path object. */
struct Snapshot {
    Jcore_VipResEntry table[JCORE_VIP_RES_NUM_VIP][JCORE_VIP_RES_MAX];
    UInt32 jrm[JRM_RESOURCE_MAX];

    static Snapshot take()
    {
        Snapshot s;
        memcpy(s.table, gJcore_vipResCommonObj.globalResTable, sizeof(s.table));
        memcpy(s.jrm, JrmInfo.resource, sizeof(s.jrm));
        return s;
    }
    bool operator==(const Snapshot &o) const
    {
        return (0 == memcmp(table, o.table, sizeof(table))) && (0 == memcmp(jrm, o.jrm, sizeof(jrm)));
    }
};

struct Out {
    UInt32 format;
    UInt32 scEnable;
};

inline Jcore_VipResAllocParams request(Int16 vip, Int32 inSrc, std::initializer_list<Out> outs,
                                       UInt32 mode = JCORE_VIP_RES_ALLOC_EXCLUSIVE, UInt32 drvId = 0x10u,
                                       const Char *name = "trlx_jorv_capt_vip_qv")
{
    Jcore_VipResAllocParams p = {};
    p.drvName = name;
    p.openMode = mode;
    p.drvId = drvId;
    p.vipInstId = vip;
    p.inSrc = static_cast<Jcore_VipInSrc>(inSrc);
    p.numOutParams = static_cast<UInt16>(outs.size());
    UInt32 k = 0u;
    for (const Out &o : outs) {
        if (k < JCORE_VIP_RES_MAX_OUT_PARAMS) {
            p.outParams[k] = {o.format, o.scEnable};
        }
        k++;
    }
    return p;
}

/* The sub-blocks a path object holds, by id. */
inline std::vector<int> held(const Jcore_VipResObj &o)
{
    std::vector<int> ids;
    for (int id = 0; id < JCORE_VIP_RES_MAX; id++) {
        if (0u != o.resTable[id].isAlloc) {
            ids.push_back(id);
        }
    }
    return ids;
}

/* The ten multiplexer fields in record order. */
inline std::vector<int> mux(const Jcore_VipResObj &o)
{
    const Jcore_VipMuxInfo &m = o.muxInfo;
    return {m.cscSrc, m.scSrc, m.chrDsSrc[0], m.chrDsSrc[1], m.rgbSrc, m.chrDsBypass[0], m.chrDsBypass[1],
            m.rgbOutHiSel, m.rgbOutLoSel, m.multiChSel};
}

/* Output k's channels and data types, {ch0, dt0[, ch1, dt1]}. */
inline std::vector<int> chans(const Jcore_VipResObj &o, UInt32 k)
{
    const Jcore_VipVpdmaInfo &v = o.vpdmaInfo[k];
    std::vector<int> out;
    for (UInt32 c = 0u; c < v.vpdmaChNum && c < 2u; c++) {
        out.push_back(v.vpdmaChId[c]);
        out.push_back(v.vpdmaChDataType[c]);
    }
    return out;
}

inline bool isReset(const Jcore_VipResObj &o)
{
    if (!held(o).empty() || (std::vector<int>(10, -1) != mux(o))) {
        return false;
    }
    for (UInt32 k = 0u; k < JCORE_VIP_RES_MAX_OUT_PARAMS; k++) {
        if ((0u != o.vpdmaInfo[k].vpdmaChNum) || (0u != o.vpdmaInfo[k].isMultiCh)) {
            return false;
        }
    }
    return (NULL == o.resInfo.vipHalHandle) && (NULL == o.resInfo.scHalHandle) && (NULL == o.resInfo.cscHalHandle) &&
           (1u == o.cscConfig.bypass) && (0xFFFFu == o.cscConfig.mode);
}

/* Short names for the decision tables. */
enum { RGB888 = 0, YUV444 = 1, YUV422 = 2, YUV420 = 3, ANC = 4, YUV422SP = 5 };
enum { PA = 0, PAANC = 1, PB = 2, PBANC = 3, SEC = 4, COMP = 5, CSC = 6, SC = 7, DS0 = 8, DS1 = 9,
       YUP = 10, UVUP = 11, YLOW = 12, UVLOW = 13 };

/* One row of a path chooser's decision table. */
struct ChoiceCase {
    const char *what;
    std::vector<int> heldElsewhere;    /* sub-blocks another driver holds first */
    Jcore_VipResAllocParams req;
    Int32 status;
    std::vector<int> held;             /* by this path, by id */
    std::vector<int> mux;              /* record order, see mux() */
    std::vector<std::vector<int>> ch;  /* per output {ch, dt, ...} */
};

inline void PrintTo(const ChoiceCase &c, std::ostream *os) { *os << c.what; }

class VipResTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)sim::jorvTop();
        (void)sim::vipParsers();
        Int32 st = -99;
        ASSERT_TRUE(sim::runInTask([&] {
            st = JorvHal_jorvInit(&jorvPrms_);
            st |= Jrm_init(NULL);
            st |= JorvHal_vipInit(0u, NULL);
            st |= Jcore_vipResInit(&initPrms_);
        }));
        ASSERT_EQ(JORV_SOK, st);
        sim::busClearLog();
        sim::clearSystemPrint();
    }
    Int32 allocPath(Jcore_VipResObj &o, const Jcore_VipResAllocParams &p)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jcore_vipResAllocPath(&o, &p); }));
        return st;
    }
    void freePath(Jcore_VipResObj &o)
    {
        EXPECT_TRUE(sim::runInTask([&] { (void)Jcore_vipResFreePath(&o); }));
    }
    /* A building block on a prepared object, as the path allocation calls it. */
    template <typename F> Int32 inTask(F f)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = f(); }));
        return st;
    }
    /* Runs a decision-table row: a failure must leave everything as it was;
     * a success holds, routes and describes what the row says. Returns true
     * with the path still allocated in o (the caller checks more, then
     * calls releaseChoice). */
    bool runChoice(const ChoiceCase &c, Jcore_VipResObj &o)
    {
        other_ = prepared(request(c.req.vipInstId, 3, {}, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 0xABCDu, "other"));
        for (int id : c.heldElsewhere) {
            EXPECT_EQ(JORV_SOK, inTask([&] { return Jcore_vipResAlloc(&other_, static_cast<UInt16>(id)); }));
        }
        before_ = Snapshot::take();
        o = {};
        EXPECT_EQ(c.status, allocPath(o, c.req));
        if (0 != c.status) {
            EXPECT_TRUE(before_ == Snapshot::take()) << "a failed request leaves table, counts and mirrors as before";
            EXPECT_TRUE(isReset(o));
            return false;
        }
        EXPECT_EQ(c.held, held(o));
        EXPECT_EQ(c.mux, mux(o));
        for (UInt32 k = 0; k < c.ch.size(); k++) {
            EXPECT_EQ(c.ch[k], chans(o, k)) << "output " << k;
            EXPECT_EQ(0u, o.vpdmaInfo[k].isMultiCh);
        }
        const UInt32 vip = static_cast<UInt32>(c.req.vipInstId);
        for (int id : c.held) {
            EXPECT_EQ(1u, JrmInfo.resource[(0u == vip ? 26 : 40) + id]) << id;
        }
        return true;
    }
    void releaseChoice(Jcore_VipResObj &o)
    {
        freePath(o);
        EXPECT_TRUE(before_ == Snapshot::take()) << "the release gives back everything";
    }

    static Jcore_VipResObj prepared(const Jcore_VipResAllocParams &p)
    {
        Jcore_VipResObj o = {};
        (void)Jcore_vipResResetObj(&o);
        o.resParams = p;
        return o;
    }

    Jcore_VipResObj other_ = {};
    Snapshot before_ = {};
    JorvHal_JorvInstParams jorvPrms_ = {JORVHAL_JORV_BASE_ADDRESS, 0u, 0u};
    /* Stand-ins for the scaler and converter handles: the allocator only
     * stores them. */
    UInt32 fakeSc_[2] = {0u, 0u};
    UInt32 fakeCsc_[2] = {0u, 0u};
    Jcore_VipResInitParams initPrms_ = {{&fakeSc_[0], &fakeSc_[1]}, {&fakeCsc_[0], &fakeCsc_[1]}};
};

} // namespace viprestest

#endif
