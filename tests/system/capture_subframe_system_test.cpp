/*
 * Sub-frame capture end to end: the host creates a 720-line progressive
 * stream in 64-line blocks on VIP0 port A, keeps it supplied with buffers
 * and follows each buffer's subFrameInfo at every completion of the
 * channel; then checks a port overflow and recovers it while the instance
 * runs, and capture and its counters go on.
 */
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "jorv_capture.h"
#include "sim/core/sim.h"
#include "sim/host/capt_subframe_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "tests/system/support/booted_firmware.h"

namespace {

constexpr UInt32 kPitch = 32;
constexpr UInt32 kLines = 720;
constexpr UInt32 kChNum = 9;
constexpr UInt32 kFrames = 6;

using Step = std::pair<UInt32, UInt32>; /* subFrameNum, numOutLines */

class CaptureSubFrameSystemTest : public simtest::BootedFirmware {
protected:
    CaptureSubFrameSystemTest() : BootedFirmware(simtest::FirmwareModels::capture()) {}
    void TearDown() override
    {
        sim::host::setObserver(nullptr);
        sim::host::setAutoClear(false);
    }

    /* At every completion of the channel: what changed in each buffer's
     * sub-frame record. A use of a buffer starts at sub-frame 0. */
    void follow(UInt32 event)
    {
        sim::host::setAutoClear(true);
        sim::host::setObserver([this, event](bool toFirmware, UInt32 eventId, UInt32 payload) {
            (void)payload;
            if (toFirmware || (eventId != event)) {
                return;
            }
            completions_++;
            for (TRLX_Frame *f : frames_) {
                const Step now(f->subFrameInfo->subFrameNum, f->subFrameInfo->numOutLines);
                Step &was = last_[f];
                if (now == was) {
                    continue;
                }
                was = now;
                if ((0u == now.first) || uses_[f].empty()) {
                    uses_[f].emplace_back();
                }
                uses_[f].back().push_back(now);
            }
        });
    }
    /* Runs n ticks, returning every buffer the host dequeues. */
    void runFor(const sim::HostClient::Channel &ch, UInt32 ticks)
    {
        const UInt32 until = sim::ticks() + ticks;
        while (sim::ticks() < until) {
            const UInt32 step = sim::ticks() + 20u;
            (void)sim::runUntil([step] { return sim::ticks() >= step; }, 40);
            auto *out = sim::host::allocRecord<TRLX_FrameList>();
            ASSERT_EQ(TRLX_SOK, host_->dequeue(ch, out, 0, 0));
            if (out->numFrames > 0) {
                ASSERT_EQ(TRLX_SOK, host_->queue(ch, out, 0));
            }
        }
    }
    /* Whole fields seen: uses that ran from the first block to the field end. */
    UInt32 wholeFields(const std::vector<Step> &want) const
    {
        UInt32 n = 0;
        for (const auto &entry : uses_) {
            for (const std::vector<Step> &use : entry.second) {
                n += (use == want) ? 1u : 0u;
            }
        }
        return n;
    }
    UInt32 uses() const
    {
        UInt32 n = 0;
        for (const auto &entry : uses_) {
            n += static_cast<UInt32>(entry.second.size());
        }
        return n;
    }

    std::vector<TRLX_Frame *> frames_;
    std::map<TRLX_Frame *, Step> last_;
    std::map<TRLX_Frame *, std::vector<std::vector<Step>>> uses_;
    UInt32 completions_ = 0;
};

TEST_F(CaptureSubFrameSystemTest, TenCompletionsPerFieldThenOverflowRecoveryKeepsCapturing)
{
    ASSERT_EQ(TRLX_SOK, host_->init());
    sim::VipInputModel::Source src;
    src.periodTicks = 40; /* one tick at least per 74-line block */
    src.width = 16;
    src.height = kLines;
    sim::vipInput().setSource(0, src);

    Jorv_CaptCreateParams *args = sim::captSubFrameArgs(kChNum, kPitch, 64);
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.callbacks = true;
    sim::HostClient::Channel ch = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(ch.done);
    ASSERT_EQ(TRLX_SOK, ch.createStatus) << sim::systemPrintText();
    sim::HostClient::Channel global = host_->create(JORV_DRVID_CAPTURE, JORV_CAPT_GLOBAL_HANDLE, opts);
    ASSERT_TRUE(global.done);

    auto *list = sim::host::allocRecord<TRLX_FrameList>();
    for (UInt32 i = 0; i < kFrames; i++) {
        TRLX_Frame *f = sim::captSubFrameBuffer(kChNum, kPitch, kLines);
        list->frames[list->numFrames++] = f;
        frames_.push_back(f);
    }
    ASSERT_EQ(TRLX_SOK, host_->queue(ch, list, JORV_CAPT_STREAM_ID_ANY));
    follow(ch.event);
    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_START, NULL, NULL));

    /* Nine blocks of 74 lines lie below 720: nine X-line completions, then
     * the field end with the received height. */
    std::vector<Step> field;
    for (UInt32 k = 0; k < 9; k++) {
        field.emplace_back(k, 64u * (k + 1u));
    }
    field.emplace_back(9u, kLines);
    runFor(ch, 600);
    const UInt32 whole = wholeFields(field);
    EXPECT_GE(whole, 10u) << "fields of 40 ticks in 600";
    EXPECT_GE(uses(), whole);
    EXPECT_LE(uses(), whole + 3u) << "only the first fields and the one at the end are partial";
    EXPECT_GE(completions_, 10u * whole);
    for (TRLX_Frame *f : frames_) {
        const auto *rt = static_cast<const Jorv_CaptRtParams *>(f->perFrameCfg);
        if (!uses_[f].empty()) {
            EXPECT_EQ(16u, rt->captureOutWidth);
            EXPECT_EQ(kLines, rt->captureOutHeight);
        }
    }

    /* The channel's counters before the overflow. */
    auto *stArgs = sim::host::allocRecord<Jorv_CaptChGetStatusArgs>();
    stArgs->channelNum = kChNum;
    stArgs->frameInterval = 40;
    auto *st = sim::host::allocRecord<Jorv_CaptChStatus>();
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_CAPT_CMD_GET_CH_STATUS, stArgs, st));
    const UInt32 capturedBefore = st->captureFrameCount;
    EXPECT_GT(capturedBefore, 5u);
    EXPECT_EQ(TRUE, st->isVideoDetected);

    /* Port A of VIP0 overflows; the host checks and recovers. */
    sim::vipParsers().vip0.raiseStatus(1u << 4);
    auto *ov = sim::host::allocRecord<Jorv_CaptOverFlowStatus>();
    ASSERT_EQ(TRLX_SOK, host_->control(global, JORV_CAPT_CMD_CHECK_OVERFLOW, NULL, ov));
    EXPECT_EQ(1u, ov->isPortOverFlowed[0]);
    EXPECT_EQ(1u, ov->isPortOverFlowed[1]) << "a whole VIP is reset";
    EXPECT_EQ(0u, ov->isPortOverFlowed[2]);
    EXPECT_EQ(TRLX_SOK, host_->control(global, JORV_CAPT_CMD_RESET_AND_RESTART, ov, NULL));
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_SOK, host_->control(global, JORV_CAPT_CMD_PRINT_ADV_STATISTICS, reinterpret_cast<Ptr>(1000u),
                                       NULL));
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(" VIP Parser Reset Count : 1\r\n"));

    uses_.clear();
    runFor(ch, 600);
    EXPECT_GE(wholeFields(field), 10u) << "sub-frames go on after the recovery";
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_CAPT_CMD_GET_CH_STATUS, stArgs, st));
    EXPECT_GE(st->captureFrameCount, capturedBefore + 10u) << "the counters were kept and go on";

    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_STOP, NULL, NULL));
    auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_CAPT_CMD_FLUSH, NULL, flushed));
    auto *out = sim::host::allocRecord<TRLX_FrameList>();
    ASSERT_EQ(TRLX_SOK, host_->dequeue(ch, out, 0, 0));
    EXPECT_EQ(kFrames, flushed->numFrames + out->numFrames) << "every buffer comes back";
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_EQ(TRLX_SOK, host_->remove(global));
}

} // namespace
