/*
 * End to end: the host connects bypass path 0 to HDMI at 1080P60, creates
 * video display instance 0 with its whole create status, queues eight frame
 * lists of distinct buffers and starts; every output frame of the encoder's
 * frame clock fetches the queued buffers in order; completions reach the
 * host, dequeue returns the lists in order with rising time stamps; a list
 * with a frame outside shared memory is refused without disturbing the
 * stream; stop, delete, clear and delete leave what the boot left.
 */
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/vpdma_model.h"
#include "tests/system/support/booted_firmware.h"
#include "tests/system/support/firmware_probes.h"

namespace {

/* The host's frame buffers: list i's at kBuf0 + i * kStride, for a
 * kPicW x kPicH interleaved 4:2:2 picture centred in the 1080P60 frame. */
constexpr UInt32 kStride = 0x10000u;
constexpr UInt32 kPicW = 128u;
constexpr UInt32 kPicH = 64u;
UInt32 kBuf0 = 0u;

TRLX_Frame gFirmwareFrame;

class DisplaySystemTest : public simtest::BootedFirmware {
protected:
    DisplaySystemTest() : BootedFirmware(simtest::FirmwareModels::display()) {}
    void SetUp() override
    {
        BootedFirmware::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        kBuf0 = sim::host::addrOf(sim::host::alloc(10u * kStride, 16u));
    }

    static TRLX_FrameList *hostList(UInt32 id, UInt32 n = 1u)
    {
        TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
        l->numFrames = n;
        for (UInt32 i = 0; i < n; i++) {
            l->frames[i] = sim::host::allocRecord<TRLX_Frame>();
            l->frames[i]->addr[0][0] = Jorv_addrToPtr(kBuf0 + id * kStride);
        }
        return l;
    }
};

TEST_F(DisplaySystemTest, QueuedFramesAreScannedOutInOrderAndComeBack)
{
    const simtest::DisplayHoldings boot = simtest::displayHoldings();
    sim::HostClient::Channel dc = host_->create(JORV_DRVID_DCTRL, 0);
    ASSERT_NE(dc.handle, nullptr);
    Jorv_DcConfig *cfg = sim::bp0ToHdmiConfig();
    ASSERT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr));

    sim::HostClient::CreateOpts opts;
    opts.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
    opts.callbacks = true;
    opts.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
    sim::HostClient::Channel ch = host_->create(JORV_DRVID_DISPLAY, 0u, opts);
    ASSERT_NE(ch.handle, nullptr) << sim::systemPrintText();
    const auto *cs = static_cast<const Jorv_DispCreateStatus *>(ch.createStatusArgs);
    EXPECT_EQ(TRLX_SOK, cs->retVal);
    EXPECT_EQ(static_cast<UInt32>(TRLX_STD_1080P_60), cs->standard);
    EXPECT_EQ(1920u, cs->dispWidth);
    EXPECT_EQ(1080u, cs->dispHeight);
    EXPECT_EQ(10u, cs->maxReqInQueue);
    TRLX_Format *fmt = sim::host::allocRecord<TRLX_Format>();
    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_GET_FORMAT, fmt, nullptr));
    EXPECT_EQ(3840u, fmt->pitch[0]);
    fmt->width = kPicW;
    fmt->height = kPicH;
    fmt->pitch[0] = 2u * kPicW;
    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_SET_FORMAT, fmt, nullptr));

    for (UInt32 i = 0; i < 8u; i++) {
        ASSERT_EQ(TRLX_SOK, host_->queue(ch, hostList(i), 0u));
    }
    const size_t scanBefore = sim::vpdma().scanOutOf(1u).size();
    const size_t eventsBefore = sim::host::eventLog().size();
    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_START, nullptr, nullptr));
    const simtest::DisplayHoldings running = simtest::displayHoldings();
    EXPECT_NE(running.lmFids, boot.lmFids) << "the encoder's list takes a field id";
    EXPECT_NE(running.sendIntrs, boot.sendIntrs) << "and a send interrupt";
    sim::host::setAutoClear(true);
    sim::advance(60u);
    /* Refused while streaming: nothing taken, the stream goes on. */
    TRLX_FrameList *bad = hostList(9u, 2u);
    bad->frames[1] = &gFirmwareFrame;
    sim::host::setAutoClear(false);
    EXPECT_EQ(TRLX_EBADARGS, host_->queue(ch, bad, 0u));
    EXPECT_NE(nullptr, bad->frames[0]);
    /* A buffer outside shared memory, or one that does not hold the
     * picture, is refused the same way. */
    TRLX_FrameList *outside = hostList(9u);
    outside->frames[0]->addr[0][0] = Jorv_addrToPtr(0x90000000u);
    EXPECT_EQ(TRLX_EBADARGS, host_->queue(ch, outside, 0u));
    EXPECT_NE(nullptr, outside->frames[0]);
    TRLX_FrameList *tooShort = hostList(9u);
    tooShort->frames[0]->addr[0][0] =
        Jorv_addrToPtr(sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE - 2u * kPicW * kPicH + 16u);
    EXPECT_EQ(TRLX_EBADARGS, host_->queue(ch, tooShort, 0u));
    sim::host::setAutoClear(true);
    sim::advance(100u);
    sim::host::setAutoClear(false);

    std::vector<UInt32> distinct;
    const std::vector<sim::VpdmaScanOut> recs = sim::vpdma().scanOutOf(1u);
    for (size_t r = scanBefore; r < recs.size(); r++) {
        for (const auto &f : recs[r].fetches) {
            /* The small picture's surround is fetched from the core's blank
             * buffer. */
            const bool host = f.address >= kBuf0 && f.address < kBuf0 + 10u * kStride;
            if (f.channel == JORVHAL_VPDMA_CHANNEL_BP0 && host && (distinct.empty() || distinct.back() != f.address)) {
                distinct.push_back(f.address);
            }
        }
    }
    ASSERT_EQ(8u, distinct.size());
    for (UInt32 i = 0; i < 8u; i++) {
        EXPECT_EQ(kBuf0 + i * kStride, distinct[i]);
    }
    UInt32 completions = 0;
    const std::vector<sim::host::Event> &log = sim::host::eventLog();
    for (size_t e = eventsBefore; e < log.size(); e++) {
        completions += (log[e].eventId == ch.event) ? 1u : 0u;
    }
    EXPECT_GE(completions, 1u);

    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_STOP, nullptr, nullptr));
    UInt32 lastTs = 0;
    for (UInt32 i = 0; i < 8u; i++) {
        TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
        ASSERT_EQ(TRLX_SOK, host_->dequeue(ch, out, 0u)) << i;
        EXPECT_EQ(kBuf0 + i * kStride, Jorv_ptrToAddr(out->frames[0]->addr[0][0]));
        if (i < 7u) { /* the last was still on display: no time stamp */
            EXPECT_GT(out->frames[0]->timeStamp, lastTs);
            lastTs = out->frames[0]->timeStamp;
        }
    }
    TRLX_FrameList *none = sim::host::allocRecord<TRLX_FrameList>();
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->dequeue(ch, none, 0u));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr));
    EXPECT_EQ(TRLX_SOK, host_->remove(dc));
    sim::runUntilQuiet(1000u);
    EXPECT_EQ(boot, simtest::displayHoldings());
}

} // namespace
