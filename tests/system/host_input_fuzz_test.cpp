/*
 * A hostile host, end to end: the firmware boots (start-up task, platform,
 * video PLL driver, proxy server; on a board profile also I2C and the
 * external device drivers) and the test sends it thousands of command
 * records with random and boundary values in every field the host writes:
 * record type, yield count, block count, block and array addresses (valid,
 * NULL, misaligned, firmware, peripheral, past the end of host memory),
 * command codes, driver ids, task instances, callback records, handles
 * (valid, stale, random, next to a channel object), control codes and their
 * argument records, event numbers. Valid create / control / delete
 * sequences are mixed in so the deep paths are reached.
 *
 * Deterministic: a fixed seed per case, xorshift32, virtual time only. The
 * firmware is power-on reset and booted again every kRecordsPerBoot records
 * so each stretch starts clean.
 *
 * After every record: the firmware runs until quiet (bounded); no task
 * parked and no kernel error (the test main fails the test on either); the
 * record's and each block's status word holds a defined status or is
 * untouched; nothing outside the host memory the records use was written
 * (canary patterns in a guard below and above the arena, and in a buffer
 * outside host memory that hostile addresses point at). Every kVersionEvery
 * records the control task answers a version query; at the end of each boot
 * every generic task still opens, serves and closes a channel.
 *
 * The firmware boots with the subsystem, so the noise filter (driver 0x200)
 * is there: its create records (channel arrays in and out of host memory,
 * bad counts, formats and slice sizes), its control records and its
 * process lists (frame lists, frames, buffers, slice and run-time records,
 * each sometimes hostile) are sent too, and the honest host collects what
 * it submitted before it closes a noise-filter channel.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "drvmgr/src/trlx_drvMgr.h"
#include "common/src/jorv_hostMem.h"
#include "jorv_dctrl.h"
#include "jorv_m2mDei.h"
#include "jorv_m2mNsf.h"
#include "jorv_m2mSc.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "jorv_disp.h"
#include "jorv_grpx.h"
#include "firmware/jorv_startup.h"
#include "hal/src/jorvhal_csc.h"
#include "jorv_capture.h"
#include "jorv_platform.h"
#include "jorv_sii9022a.h"
#include "jorv_videoDecoder.h"
#include "jorv_videoEncoder.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "sim/board/board_profiles.h"
#include "drivers/m2m/src/jorvdrv_m2mDei.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

// Every pass of the record loop counts here, whether it is a valid step, a single hostile record
// or a burst. The 6000 records of the first case therefore need at least 125 boots, and more when
// a boot ends early because the arena runs low.
constexpr UInt32 kRecordsPerBoot = 48u;
// Compared with the record number of the whole run, not of the boot. As 48 is a multiple of 12,
// full boots ask at their records 0, 12, 24 and 36; after a boot that ended early the queries
// shift to other places.
constexpr UInt32 kVersionEvery = 12u;
// Virtual ticks that one wait may take. runOne answers false when its status word has not changed
// by then, which most callers report as a command that did not end, so a lower bound can turn a
// slow but correct answer into a failure.
constexpr UInt32 kTickBound = 20000u;
// Small on purpose of cost: this guard is compared word by word after every hostile record (1024
// words), while the guard above the arenas takes all remaining host memory and is normally
// compared once a boot.
constexpr UInt32 kGuardLoBytes = 4096u;
// Size of each of the two arenas, the general one and the capture one. Nothing is given back to an
// arena before the next boot, so this also limits how many records a boot can hold.
constexpr UInt32 kArenaBytes = 512u * 1024u;
// The bound follows from deiFormat: a pitch of at most 128 bytes times at most 32 lines is 4096
// bytes. A larger picture in deiChannel needs a larger value here, because the simulated paths
// write whole frames.
constexpr UInt32 kDeiBufBytes = 2u * 64u * 32u; /* the largest deinterlacer frame */
constexpr UInt32 kTailBytes = 256u; /* the last bytes of host memory: legal, for boundary records */
// Each guard word is this value XORed with its index, so neighbours differ: word 0 holds
// 0xC3A5F00D, word 1 0xC3A5F00C, word 2 0xC3A5F00F. A guard word copied over another one is
// noticed too.
constexpr UInt32 kCanary = 0xC3A5F00Du;
// Written into a status word before its block is sent. A block the firmware did not reach, or did
// not finish, still holds it, so the checks after hostile records accept it next to the defined
// statuses.
constexpr Int32 kPending = sim::HostClient::kPending;
// Creates need a marker of their own: their answer is a handle, and NULL already means that the
// create was refused, so NULL could not show that no answer has come yet.
constexpr UInt32 kPendingHandle = sim::HostClient::kPendingHandle;
/* Noise-filter frames: small, so that many fit the arena. */
constexpr UInt32 kNsfW = 32u;
constexpr UInt32 kNsfH = 16u;
// With 16 lines a frame this gives two slices, numbers 0 and 1, which is the range nsfFrame draws
// for a well-formed slice.
constexpr UInt32 kNsfSlice = 8u;

/* Outside host memory: hostile addresses point here, nothing may write it. */
UInt32 gOutsideHost[256];

// Every choice of the test comes from a generator of this type, so a seed replays the same run.
// Adding, removing or reordering a single draw changes all that follow it from that generator, and
// with them which records a seed produces.
struct Rng {
    UInt32 s;
    // The three shifts are the xorshift32 step. A state of 0 would stay 0 for ever, so seeds have
    // to be nonzero.
    UInt32 next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Gives 0 to n - 1. n must not be 0, as the remainder would divide by zero; callers that index
    // a list check first that it is not empty.
    UInt32 below(UInt32 n) { return next() % n; }
    // True in about p of 100 draws: pct(0) never, pct(100) always. Both still draw a number, so
    // changing a percentage to 0 or 100 keeps the number of draws made here.
    bool pct(UInt32 p) { return below(100u) < p; }
    // Takes a named array or a braced list. A value listed twice is drawn twice as often, which
    // several tables below use to favour the ordinary case.
    template <typename T, size_t N>
    T pick(const T (&a)[N]) { return a[below(static_cast<UInt32>(N))]; }
};

// One parameter set of the suite. The seed goes to the main generator alone; the generators of the
// deinterlacer, capture and graphics steps start from the same fixed values in every case.
struct FuzzCase {
    const char *name;
    bool withBoard;
    // Read only when withBoard is set; for a case without a board its value has no effect.
    sim::Board board;
    UInt32 seed;
    // The total over all boots of the case, not a number for each boot.
    UInt32 records;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the parameter would be shown as raw bytes.
void PrintTo(const FuzzCase &c, std::ostream *os) { *os << c.name; }

// Two separate ranges count as defined: the driver codes from TRLX_SOK down to TRLX_EDRIVER_INUSE,
// and the I2C codes from I2C_ERR_BUS up to I2C_ERR_TIMEOUT. A new status outside both makes the
// checks fail until it is covered here.
bool isStatus(Int32 v)
{
    return (v <= TRLX_SOK && v >= TRLX_EDRIVER_INUSE) || (v <= I2C_ERR_TIMEOUT && v >= I2C_ERR_BUS);
}

// Accepts just the first byte of an element of the channel table. With base as the table's
// address, base and base + sizeof(Tdm_Channel) pass, base + 4 does not, and neither does the
// address right behind the table.
bool isChannelObjectAddr(UInt32 a)
{
    const UInt32 base = Jorv_ptrToAddr(&gTdmChannelObjects[0]);
    return a >= base && a < base + sizeof(gTdmChannelObjects) && ((a - base) % sizeof(Tdm_Channel)) == 0u;
}

/* A block whose status word the test checks after the record ran. */
struct Placed {
    // Points into the arena at the word the firmware answers in: the handle (fifth word) of a
    // create block, the return value (third word) of the others. Valid until the next boot, as
    // arena memory is not reused before.
    UInt32 *word;
    // Selects the rule checkAfter applies: the word has to be a plausible handle for a create and
    // a defined status for the rest.
    bool isCreate;
    bool mustRefuse; /* a control block whose records do not lie whole in host memory */
};

/* The records each control command's driver reads or writes, from the
 * family headers' own tables (other codes, and sizes below a word: one
 * word). The families are listed here, not taken from the proxy's list, so a
 * family the proxy leaves out shows as a record accepted cut short. */
void recordSizes(UInt32 cmd, UInt32 *args, UInt32 *status)
{
    // The tables come from the drivers' headers, so a record that grows there is picked up here. A
    // new driver family has to be added by hand; until then its commands count as one-word records
    // and a longer record cut short goes unnoticed.
    static const TRLX_FamilyRecordSizes *const families[] = {
        &JORV_PLATFORM_RECORD_SIZES,
        &JORV_VIDEO_DECODER_RECORD_SIZES,
        &JORV_SII9022A_RECORD_SIZES,
        &JORV_NSF_RECORD_SIZES,
        &JORV_M2M_DEI_RECORD_SIZES,
        &JORV_CAPTURE_RECORD_SIZES,
    };
    *args = 4u;
    *status = 4u;
    // The scan does not stop at a match, so if two families shared a command code, the sizes of
    // the one listed later would win.
    for (const TRLX_FamilyRecordSizes *f : families) {
        for (UInt32 i = 0u; i < f->numCmds; i++) {
            // An argument passed by value is reported as size 0, which most callers read as
            // nothing to check. The status record has no such exception: at least one word is
            // expected there whenever its address is not NULL.
            if (f->cmds[i].cmd == cmd) {
                /* 0: a value, not a record (anything is accepted). */
                *args = (TRLX_CMD_ARGS_BY_VALUE == f->cmds[i].argsSize) ? 0u
                                                                         : std::max<UInt32>(f->cmds[i].argsSize, 4u);
                *status = std::max<UInt32>(f->cmds[i].statusSize, 4u);
            }
        }
    }
}

// What the test remembers of a channel it opened. The firmware's own state may differ: a hostile
// delete can close the channel, and a later create can then take the same object, so steps have to
// accept a refusal for a handle noted here.
struct Chan {
    TRLX_Handle handle;
    // The event number the firmware returned in the create block. Commands for the channel are
    // sent on it, and sending fails once the channel is gone.
    UInt32 event;
    UInt32 drvId;
    // Cleared when a delete is answered with success or a bad handle, or when the channel's event
    // no longer takes a record. A delete refused for another reason leaves it set.
    bool open;
    UInt32 pending; /* noise filter: requests submitted and not collected */
};

// Two hosts share this fixture. The hostile one builds records with makeRecord and makeBlock,
// notes their status words in placed_ and checks them after the firmware has run. The honest one
// (validStep and the helpers on runOne) sends one block at a time and waits for its answer. Both
// take memory from the same arena, and channels that hostile creates happen to open join the
// honest host's list, so each side meets what the other left behind.
class HostInputFuzz : public SimTest, public ::testing::WithParamInterface<FuzzCase> {
protected:
    void SetUp() override
    {
        host_ = new sim::HostClient();
        // Seeded once for the whole test and not at each boot, so a record depends on all draws
        // before it. To reproduce a failure the case has to run from its first record.
        rng_.s = GetParam().seed;
    }
    void TearDown() override { delete host_; }

    /* ------------------------------------------------------------ boot */
    void bootFirmware()
    {
        // The reset comes first because the method then hands out host memory from its start to
        // its last byte; the arenas, guards and channel lists of the boot before mean nothing
        // afterwards.
        sim::powerOnReset();
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::procModels();
        (void)sim::nfPath();
        // Lists 0 to 3 keep the mode the reset gave them; the lists from 4 up are switched to
        // memory-to-memory before the firmware can post one.
        for (UInt32 n = 4u; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        // The board and the start-up parameters are set before sim::boot, so the start-up code
        // already runs with them. Setting them after the boot would leave the devices' drivers
        // without their bus.
        if (GetParam().withBoard) {
            sim::selectBoard(GetParam().board);
            gJorvStartupDevInitPrms.isI2cInitReq = 1u;
            gJorvStartupDevInitPrms.isI2cProbingReq = 0u;
        }
        sim::boot(Jorv_firmwareMain);
        // A failed assertion leaves this method but not its caller, so the test asks
        // HasFatalFailure before it uses the arena, which would otherwise still be unset or belong
        // to the last boot.
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
        // Completions are collected as they arrive, so the steps below wait on status words and
        // need not acknowledge events themselves.
        sim::host::setAutoClear(true);
        // Drops what the boot printed; the text added to later failure messages then starts with
        // the records of this boot.
        sim::clearSystemPrint();

        /* Host memory: guard, arena, guard, tail (the very end). */
        guardLo_ = static_cast<UInt32 *>(sim::host::alloc(kGuardLoBytes, 4096));
        // The guard below is allocated directly before the arena, so a write that runs backwards
        // out of the first records lands on canary words.
        arena_ = static_cast<UInt8 *>(sim::host::alloc(kArenaBytes, 4096));
        /* Capture's records have an arena of their own above the others',
         * so that its steps leave the others' addresses as they were. */
        captArena_ = static_cast<UInt8 *>(sim::host::alloc(kArenaBytes, 4096));
        captUsed_ = 0u;
        // Taken after both arenas were allocated: what is left becomes the upper guard except for
        // the last 256 bytes. A further allocation has to go above this line, or the check on the
        // tail's end fails.
        const UInt32 rest = sim::host::HOST_MEM_SIZE - sim::host::memUsed();
        ASSERT_GT(rest, kTailBytes);
        guardHiBytes_ = rest - kTailBytes;
        guardHi_ = static_cast<UInt32 *>(sim::host::alloc(guardHiBytes_, 4));
        tail_ = static_cast<UInt8 *>(sim::host::alloc(kTailBytes, 4));
        ASSERT_NE(tail_, nullptr);
        // The boundary records rely on this: the tail must end exactly where host memory ends,
        // which also requires the lower guard to start exactly at its beginning. hostEnd and all
        // addresses counted back from the tail's end would otherwise miss the boundary.
        ASSERT_EQ(sim::host::addrOf(tail_) + kTailBytes, sim::host::addrOf(guardLo_) + sim::host::HOST_MEM_SIZE);
        fill(guardLo_, kGuardLoBytes);
        fill(guardHi_, guardHiBytes_);
        fill(gOutsideHost, sizeof(gOutsideHost));
        // From here take starts again at the arena's first byte. Anything that still points into
        // the old contents has to be dropped with it: the shared deinterlacer buffer and the
        // channel lists below.
        used_ = 0u;
        deiBuf_ = 0u;
        chans_.clear();
        deiChans_.clear();
        captChans_.clear();
        grpxChans_.clear();
    }

    // bytes is expected to be a multiple of 4; the pattern depends on the index in the guard, so
    // intact must be called with the same start address.
    static void fill(UInt32 *p, UInt32 bytes)
    {
        for (UInt32 i = 0; i < bytes / 4u; i++) {
            p[i] = kCanary ^ i;
        }
    }
    // Reports the first changed word with its address and value, then stops. The failure is
    // recorded here already; the callers' EXPECT_TRUE adds which record was the last one sent.
    static bool intact(const UInt32 *p, UInt32 bytes)
    {
        for (UInt32 i = 0; i < bytes / 4u; i++) {
            if (p[i] != (kCanary ^ i)) {
                ADD_FAILURE() << "canary word at 0x" << std::hex << Jorv_ptrToAddr(&p[i]) << " is 0x" << p[i];
                return false;
            }
        }
        return true;
    }

    /* --------------------------------------------------- host memory */
    /* Zeroed, 8-byte aligned bytes of the arena (NULL when it is full). */
    UInt8 *take(UInt32 bytes)
    {
        // Rounds up to the next multiple of 8, so the next block is aligned as well: 20 bytes
        // become (20 + 7) & ~7 = 24. Callers that need a 16-byte grid ask for 16 more bytes and
        // round the address themselves.
        bytes = (bytes + 7u) & ~7u;
        // A full arena is a normal outcome. Most builders pass it on as address 0 and the steps
        // skip their command, so callers have to test for NULL before they write.
        if (used_ + bytes > kArenaBytes) {
            return nullptr;
        }
        UInt8 *p = arena_ + used_;
        used_ += bytes;
        // Fields that a builder does not set are therefore 0 or NULL, which the record builders
        // below count on.
        memset(p, 0, bytes);
        return p;
    }

    // The first address behind host memory, valid because bootFirmware checked that the tail lies
    // at the very end.
    UInt32 hostEnd() const { return sim::host::addrOf(tail_) + kTailBytes; }

    /* A hostile address for an object of size bytes. */
    UInt32 hostileAddr(UInt32 size)
    {
        // The kinds are equally likely. The last one is an ordinary zeroed object in the arena, so
        // a caller cannot take the result for unusable: it has to ask usable before it writes
        // there or expects a refusal.
        switch (rng_.below(9u)) {
        case 0:
            return 0u;
        // Off by 1 to 3 bytes. The 8 extra bytes keep the whole misaligned object inside its own
        // arena block, so alignment is the one thing wrong with it.
        case 1: { /* misaligned inside the arena */
            UInt8 *p = take(size + 8u);
            return p ? sim::host::addrOf(p) + 1u + rng_.below(3u) : 0u;
        }
        case 2: { /* firmware memory */
            // Objects the firmware itself uses, and the start and middle of a buffer filled with
            // canary words. A write through one of the latter two shows up in checkAfter.
            const UInt32 fw[] = {Jorv_ptrToAddr(&gTdmChannelObjects[0]), Jorv_ptrToAddr(&gPSrvChannelObjs[0][0]),
                                 Jorv_ptrToAddr(&gTdmDriverObjects[0]), Jorv_ptrToAddr(&gPSrvTaskObjInstances[0]),
                                 Jorv_ptrToAddr(gOutsideHost), Jorv_ptrToAddr(&gOutsideHost[128])};
            return rng_.pick(fw);
        }
        case 3: { /* peripherals, vectors, code */
            const UInt32 io[] = {0x48000000u, 0x48100000u, 0x4810C000u, 0x48140000u, 0x48180000u,
                                 0x55020000u, 0x00000800u, 0x8F000000u, 0x40300000u};
            return rng_.pick(io);
        }
        case 4: { /* straddling or past the end of host memory */
            const UInt32 end = hostEnd();
            const UInt32 off[] = {0u, 4u, 4096u};
            // Counts back whole words from the end. For a 20-byte object the start is 4, 8, 12, 16
            // or 20 bytes before the end, so one time in five it fits exactly and the legal side
            // of the boundary is tried too. size must be at least 1.
            if (rng_.pct(50)) {
                return end - (4u * (1u + rng_.below((size + 3u) / 4u)));
            }
            return end + rng_.pick(off);
        }
        case 5:
            // The top four words of the address space, where address plus size wraps around in 32
            // bits: 0xFFFFFFF8 + 20 gives 0x0000000C, which a check that compares only the sum
            // would take for a low address.
            return 0xFFFFFFFCu - 4u * rng_.below(4u);
        case 6: { /* random word, never inside the host's memory */
            // Clearing the low bits can turn the word into a different address, so it is tested
            // again after the masking and replaced by a peripheral address if the firmware would
            // accept it.
            UInt32 a = rndWord() & ~3u;
            return legalOutside(a) ? a : 0x48000000u;
        }
        case 7: /* just below host memory */
            // 4 to 16 bytes before the first byte of host memory. An object longer than that
            // distance begins outside and ends inside, so a check of its last byte alone would
            // accept it.
            return sim::host::addrOf(guardLo_) - 4u * (1u + rng_.below(4u));
        default: {
            UInt8 *p = take(size);
            return p ? sim::host::addrOf(p) : 0u;
        }
        }
    }

    /* Not host memory and not a region the memory map shares with the host
     * (those are accepted by design and are not mapped in this process). */
    bool legalOutside(UInt32 a) const
    {
        // Asks both the simulator, which knows the mapped host memory, and the firmware's own
        // range check, which also accepts the shared regions of the memory map.
        return !sim::host::owns(a, 4u) && !Jorv_hostMemIsValid(a, 4u);
    }

    /* Mostly a good argument address, sometimes a hostile one. */
    UInt32 addrFor(UInt32 size, UInt32 goodPct)
    {
        // goodPct of 100 rules out a hostile address but not a full arena, so 0 remains a possible
        // answer and callers still ask usable before they write.
        if (rng_.pct(goodPct)) {
            UInt8 *p = take(size);
            return p ? sim::host::addrOf(p) : 0u;
        }
        return hostileAddr(size);
    }

    /* An argument record of random contents: small numbers, pointers into
     * the arena, boundary and random words. */
    UInt32 randomArgs()
    {
        // The shares are 15 percent for a hostile address, a tenth of the rest for a record at the
        // end of host memory, and otherwise 32 words in the arena. A caller does not learn which
        // one it got and uses usable with the command's record size to find out.
        if (rng_.pct(15)) {
            return hostileAddr(64u);
        }
        UInt32 *w;
        if (rng_.pct(10)) { /* at the very end of host memory */
            // One to eight words, so a command whose record is longer finds it cut off by the end
            // of memory. The tail is shared: later boundary records overwrite this one, which is
            // why nothing in the tail is checked after the run.
            const UInt32 words = 1u + rng_.below(8u);
            w = reinterpret_cast<UInt32 *>(tail_ + kTailBytes - 4u * words);
            for (UInt32 i = 0; i < words; i++) {
                w[i] = smallWord();
            }
            return sim::host::addrOf(w);
        }
        // Costs more than its 128 bytes: one word in six becomes a pointer to a fresh 64-byte
        // buffer, on average about 340 bytes more. This is a large part of what fills the arena.
        w = reinterpret_cast<UInt32 *>(take(128u));
        if (w == nullptr) {
            return 0u;
        }
        for (UInt32 i = 0; i < 32u; i++) {
            w[i] = smallWord();
        }
        return sim::host::addrOf(w);
    }

    /* Shaped like most device records: a device or channel number, a
     * count, two byte lists of the arena, then small values. */
    UInt32 wellFormedArgs()
    {
        // The count is 1 to 8 while both lists have room for 64 bytes, so a driver that follows
        // the count stays inside them. The value list is left all zero.
        auto *w = reinterpret_cast<UInt32 *>(take(64u));
        UInt8 *regs = take(64u);
        UInt8 *vals = take(64u);
        if (w == nullptr || regs == nullptr || vals == nullptr) {
            return 0u;
        }
        for (UInt32 i = 0; i < 64u; i++) {
            regs[i] = static_cast<UInt8>(rng_.below(0x100u));
        }
        w[0] = rng_.below(2u);
        w[1] = 1u + rng_.below(8u);
        w[2] = sim::host::addrOf(regs);
        w[3] = sim::host::addrOf(vals);
        for (UInt32 i = 4u; i < 16u; i++) {
            w[i] = rng_.below(4u);
        }
        return sim::host::addrOf(w);
    }

    UInt32 smallWord()
    {
        // Mixes values that drivers are likely to accept with limits and noise, each kind one time
        // in six. A record filled only with random words would be refused at its first field and
        // would not test the later ones.
        switch (rng_.below(6u)) {
        case 0:
            return rng_.below(4u);
        case 1:
            return rng_.below(300u);
        case 2: { /* a byte buffer of the arena (register lists) */
            UInt8 *p = take(64u);
            // The offset of 0 to 3 makes the pointer unaligned three times in four, which is legal
            // for a byte list but not for a record of words.
            return p ? sim::host::addrOf(p) + rng_.below(4u) : 0u;
        }
        case 3:
            // Values around the limits of signed and unsigned 32-bit numbers, and 0x10000, the
            // first one that no longer fits 16 bits.
            return rng_.pick({0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x10000u});
        case 4:
            return 0x30u + rng_.below(0x30u); /* I2C addresses */
        default:
            return rndWord();
        }
    }

    /* A random word for host memory. Never an address of host memory the
     * test did not hand out, nor of a region the memory map shares with
     * the host (accepted by design, not mapped in this process): the
     * firmware may follow any word it finds there, e.g. past the blocks a
     * composite record really has. */
    UInt32 rndWord()
    {
        const UInt32 v = rng_.next();
        const UInt32 a = v & ~3u;
        // Flipping the top bit moves an unwanted address 2 GB away and keeps the other bits.
        // Without this a random pointer could make the firmware write into the arena or a guard
        // legally, and the canary check would blame it.
        return (sim::host::owns(a, 4u) || Jorv_hostMemIsValid(a, 4u)) ? (v ^ 0x80000000u) : v;
    }

    /* ---------------------------------------------------- values */
    UInt32 anyDrvId()
    {
        // The platform and noise-filter drivers appear twice and are drawn twice as often as the
        // others. The deinterlacer and the graphics planes are missing here because deiStep and
        // grpxStep send their creates from generators of their own.
        const UInt32 ids[] = {JORV_DRVID_PLATFORM, JORV_DRVID_PLATFORM, JORV_DRVID_QUADEC, JORV_DRVID_DIGITOR,
                              JORV_DRVID_SII9135,  JORV_DRVID_SII9022A, JORV_DRVID_DCTRL,  JORV_DRVID_DISPLAY,
                              JORV_DRVID_CAPTURE,  JORV_DRVID_M2M_SC,   0xFFFFFFFFu,       0x601u,
                              JORV_DRVID_M2M_NSF,  JORV_DRVID_M2M_NSF};
        return rng_.pct(85) ? rng_.pick(ids) : rndWord();
    }

    UInt32 anyControlCode()
    {
        // Besides the commands themselves the list holds a few codes next to a known one, 0 and
        // the largest word, which a driver has to refuse without reading a record. About 15
        // percent of the draws are random words instead.
        const UInt32 codes[] = {
            JORV_PLATFORM_CMD_SET_VIDEO_PLL, JORV_PLATFORM_CMD_GET_VIDEO_PLL, JORV_PLATFORM_CMD_GET_PLATFORM_ID,
            JORV_PLATFORM_CMD_GET_PLATFORM_ID + 1u, JORV_VIDDEC_CMD_GET_CHIP_ID, JORV_VIDDEC_CMD_RESET,
            JORV_VIDDEC_CMD_SET_VIDEO_MODE, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, JORV_VIDDEC_CMD_SET_VIDEO_COLOR,
            JORV_VIDDEC_CMD_REG_WRITE, JORV_VIDDEC_CMD_REG_READ, JORV_VIDDEC_CMD_REG_READ + 1u,
            JORV_QUADEC_CMD_SET_VIDEO_NF, JORV_QUADEC_CMD_SET_AUDIO_MODE, JORV_VIDENC_CMD_SET_MODE,
            JORV_SII9022A_CMD_GET_CHIP_ID, JORV_SII9022A_CMD_QUERY_HPD, JORV_SII9022A_CMD_SET_PARAMS,
            JORV_SII9022A_CMD_GET_PARAMS, TRLX_CMD_SET_FORMAT, TRLX_CMD_GET_FORMAT, TRLX_CMD_START, TRLX_CMD_STOP,
            JORV_DCTRL_CMD_SET_VENC_OUTPUT, JORV_NSF_CMD_SET_PROCESSING_CFG, JORV_NSF_CMD_SET_DATA_FORMAT,
            JORV_NSF_CMD_GET_ADV_CONFIG, JORV_NSF_CMD_GET_ADV_CONFIG + 1u, JORV_CMD_SET_SC_LAZY_LOADING,
            JORV_M2M_CMD_READ_SC_ADV_CFG, JORV_M2M_CMD_WRITE_SC_ADV_CFG, JORV_CMD_SET_SC_COEFF, 0u, 0xFFFFFFFFu};
        return rng_.pct(85) ? rng_.pick(codes) : rndWord();
    }

    /* The display controller's commands, the gaps and the on-chip range. */
    UInt32 dctrlControlCode()
    {
        // 85 percent are base + 1 to base + 0x1D, 10 percent lie from the maximum up to two above
        // it, and the last 5 percent cover base + 0x1E to base + 0x34.
        const UInt32 r = rng_.below(100u);
        if (r < 85u) {
            return JORV_DCTRL_CMD_BASE + 1u + rng_.below(0x1Du);
        }
        return (r < 95u) ? JORV_DCTRL_CMD_MAX + rng_.below(3u) : JORV_DCTRL_CMD_BASE + 0x1Eu + rng_.below(0x17u);
    }

    /* A record as large as the largest driver-0 record (a configuration),
     * of words a command would take: node numbers, encoder bits, counts,
     * use cases, standards; sometimes hostile values or a cut record. */
    UInt32 dctrlRecord()
    {
        if (rng_.pct(10)) {
            return randomArgs();
        }
        // The full configuration size is used whatever the command is, so a command with a smaller
        // record reads the front of it and no command runs past the block.
        auto *w = reinterpret_cast<UInt32 *>(take(sizeof(Jorv_DcConfig)));
        if (w == nullptr) {
            return 0u;
        }
        for (UInt32 i = 0; i < sizeof(Jorv_DcConfig) / 4u; i++) {
            const UInt32 r = rng_.below(100u);
            // 40 percent are small numbers below 32, 30 percent single bits or combinations of
            // them, 20 percent 0 to 3 and 10 percent random words. The fields set below are
            // written afterwards because they would seldom be plausible by chance.
            w[i] = (r < 40u) ? rng_.below(32u) : (r < 70u) ? rng_.pick({1u, 2u, 4u, 8u, 5u, 0xDu}) : (r < 90u) ? rng_.below(4u) : rndWord();
        }
        /* Predefined use cases now and then, so that encoders really start. */
        w[0] = rng_.pct(30) ? rng_.below(3u) : (rng_.pct(50) ? 3u : rndWord());
        // The indices 93, 174 and 175 are word positions in Jorv_DcConfig. A change of that
        // structure moves the fields without any compiler message, and the values chosen here
        // would then land in neighbouring fields.
        w[93] = rng_.pct(80) ? rng_.below(12u) : rndWord(); /* numEdges */
        w[174] = rng_.pct(80) ? 0u : rng_.pick({5u, 1u, 0xDu}); /* tiedVencs */
        w[175] = rng_.pct(80) ? rng_.below(5u) : rndWord();   /* numVencs */
        return sim::host::addrOf(w);
    }

    TRLX_Handle anyHandle()
    {
        const UInt32 base = Jorv_ptrToAddr(&gTdmChannelObjects[0]);
        const UInt32 sz = static_cast<UInt32>(sizeof(Tdm_Channel));
        // Three of seven draws take a channel from chans_, where closed ones stay listed with open
        // cleared. This is how stale handles reach the firmware.
        switch (rng_.below(7u)) {
        case 0:
        case 1:
        case 2:
            if (!chans_.empty()) { /* valid or stale */
                return chans_[rng_.below(static_cast<UInt32>(chans_.size()))].handle;
            }
            // With no channel noted yet, the first object of the table is used, which then may or
            // may not be in use.
            return Jorv_addrToPtr(base);
        case 3: { /* next to a channel object */
            // The index may be one past the last object, and the offsets include one whole object
            // and one word backwards; 0u - sz wraps and the sum comes out right in 32 bits. With
            // index 0 the handle lies before the table, with index 1 and -sz it is object 0
            // itself.
            const UInt32 i = rng_.below(TRLX_MAX_CHANNELS + 1u);
            const UInt32 d[] = {0u, 4u, sz / 2u, sz - 4u, 0u - sz, 0u - 4u, 1u};
            return Jorv_addrToPtr(base + i * sz + rng_.pick(d));
        }
        case 4:
            return Jorv_addrToPtr(base + sz * rng_.below(TRLX_MAX_CHANNELS)); /* maybe not open */
        case 5:
            return nullptr;
        default:
            return Jorv_addrToPtr(hostileAddr(32u));
        }
    }

    // Chooses where a record goes by the code of its first block. A channel's event is picked
    // apart from the handle inside the block, so a command often arrives at a task that does not
    // own the channel.
    UInt32 anyEvent(UInt32 code)
    {
        const bool ctrlCode = code == JORV_TRLX_INIT || code == JORV_TRLX_DE_INIT || code == JORV_TRLX_CREATE ||
                              code == JORV_TRLX_GET_FIRMWARE_VERSION;
        const UInt32 r = rng_.below(100u);
        // A code for a channel while no channel is known falls through to the next test and ends
        // up on the control event.
        if (r < 45u) {
            if (ctrlCode) {
                return JORV_PSRV_CTRL_EVENT;
            }
            if (!chans_.empty()) {
                return chans_[rng_.below(static_cast<UInt32>(chans_.size()))].event;
            }
        }
        if (r < 65u) {
            return JORV_PSRV_CTRL_EVENT;
        }
        if (r < 85u) {
            return JORV_PSRV_FIRST_CHANNEL_EVENT + rng_.below(JORV_PSRV_NUM_CHANNEL_EVENTS);
        }
        return rng_.below(40u); /* reserved, unused, out of range */
    }

    UInt32 anyCode()
    {
        if (rng_.pct(85)) {
            const UInt32 c = 1u + rng_.below(10u);
            // One in five valid codes gets random upper bits. blockBytes and makeBlock mask them
            // off, so the block is still built for the command its low part names.
            return rng_.pct(20) ? (c | (rndWord() & 0xFFFFFF00u)) : c;
        }
        return rndWord();
    }

    /* ---------------------------------------------------- blocks */
    UInt32 blockBytes(UInt32 code)
    {
        // Sizes in bytes of the block of each command; an unknown code gets four words, enough for
        // the header and one field. makeBlock draws its cut blocks from these sizes, so they have
        // to follow the block structures.
        switch (code & JORV_PSRV_CMD_CODE_MASK) {
        case JORV_TRLX_CREATE:
            return sizeof(JORV_PSrvTrlxCreateParams);
        case JORV_TRLX_CONTROL:
        case JORV_TRLX_DEQUEUE:
            return 28u;
        case JORV_TRLX_QUEUE:
        case JORV_TRLX_GET_PROCESSED_FRAMES:
            return 24u;
        case JORV_TRLX_DELETE:
        case JORV_TRLX_PROCESS_FRAMES:
        case JORV_TRLX_GET_FIRMWARE_VERSION:
            return 20u;
        default:
            return 16u;
        }
    }

    /* A block of a random command with random and boundary fields. Placed
     * in the arena (checked afterwards), at the end of host memory, or at
     * a hostile address. */
    UInt32 makeBlock()
    {
        const UInt32 code = anyCode();
        const UInt32 bytes = blockBytes(code);
        UInt32 *w = nullptr;
        // 80 percent of the blocks lie in the arena, 8 percent at the end of host memory and 12
        // percent at a hostile address. Blocks of the last two kinds do not enter placed_, since
        // their status words may be unmapped or reused.
        const UInt32 where = rng_.below(100u);
        if (where < 80u) {
            // The 16 spare bytes let the switch below write up to w[6] for every command: a queue
            // block is 24 bytes long, and its w[6] lies in the spare part.
            w = reinterpret_cast<UInt32 *>(take(bytes + 16u));
        } else if (where < 88u) { /* cut by the end of host memory */
            // At least three words, so that the code and the status word are there. A 28-byte
            // block gets 3 to 7 words, and with 7 it is whole, the legal side of the boundary.
            const UInt32 words = 3u + rng_.below(bytes / 4u - 2u);
            w = reinterpret_cast<UInt32 *>(tail_ + kTailBytes - 4u * words);
            memset(w, 0, 4u * words);
            w[0] = code;
            w[2] = static_cast<UInt32>(kPending);
            return sim::host::addrOf(w);
        } else {
            // No block is written in this case; the firmware finds whatever is at that address, or
            // has to refuse it.
            return hostileAddr(bytes);
        }
        if (w == nullptr) {
            return 0u;
        }
        w[0] = code;
        w[1] = rng_.pct(80) ? 0u : rndWord();
        w[2] = static_cast<UInt32>(kPending);
        bool isCreate = false;
        switch (code & JORV_PSRV_CMD_CODE_MASK) {
        case JORV_TRLX_CREATE: {
            auto *b = reinterpret_cast<JORV_PSrvTrlxCreateParams *>(w);
            isCreate = true;
            const UInt32 ti[] = {0u, 1u, 2u, 3u, 4u, 5u, 0xFFFFFFFFu, 0x80000001u};
            b->hostTaskInstance = rng_.pct(70) ? 1u + rng_.below(4u) : rng_.pick(ti);
            // Random on the way in. A create that succeeds puts the channel's event number here,
            // and noteCreates reads it back for the honest host.
            b->tandrlNtyNo = rndWord();
            b->trlxHandle = Jorv_addrToPtr(kPendingHandle);
            b->drvId = anyDrvId();
            b->instanceId = rng_.pct(80) ? rng_.below(2u) : rndWord();
            // The driver id has to be set before this line, as it decides the kind of record
            // built. In 40 percent of the creates the driver gets a record that was not made for
            // it.
            b->createArgs = Jorv_addrToPtr(rng_.pct(60) ? deviceCreateArgs(b->drvId) : randomArgs());
            b->createStatusArgs = Jorv_addrToPtr(addrFor(statusBytes(b->drvId), 70));
            // The address may be a hostile one, and the test runs in the same process as the
            // firmware: writing there without asking would damage the very memory the canaries
            // protect.
            if (usable(Jorv_ptrToAddr(b->createStatusArgs), 4u)) {
                *static_cast<Int32 *>(b->createStatusArgs) = kPending;
            }
            // Half of the creates ask for callbacks. Each of the three records is drawn by itself
            // with a 75 percent chance of a good address, so about 42 in 100 have all three drawn
            // good and the others mix good and bad ones.
            if (rng_.pct(50)) {
                b->cbParams = static_cast<TRLX_CbParams *>(Jorv_addrToPtr(addrFor(sizeof(TRLX_CbParams), 75)));
                b->ioReqCb = Jorv_addrToPtr(addrFor(sizeof(JORV_PSrvCallback), 75));
                b->errCb = Jorv_addrToPtr(addrFor(sizeof(JORV_PSrvErrorCallback), 75));
                if (usable(Jorv_ptrToAddr(b->cbParams), sizeof(TRLX_CbParams))) {
                    /* Host function addresses the firmware must never call. */
                    b->cbParams->cbFxn = reinterpret_cast<TRLX_CbFxn>(Jorv_addrToPtr(rndWord() | 1u));
                    b->cbParams->errCbFxn = reinterpret_cast<TRLX_ErrCbFxn>(Jorv_addrToPtr(rndWord()));
                    b->cbParams->errList = Jorv_addrToPtr(rndWord());
                    b->cbParams->appData = Jorv_addrToPtr(rndWord());
                }
            } else if (rng_.pct(20)) {
                // Callback blocks without callback parameters: cbParams stays NULL while the other
                // two addresses are hostile.
                b->ioReqCb = Jorv_addrToPtr(hostileAddr(32u));
                b->errCb = Jorv_addrToPtr(hostileAddr(32u));
            }
            break;
        }
        case JORV_TRLX_DELETE:
            w[3] = Jorv_ptrToAddr(anyHandle());
            w[4] = rng_.pct(70) ? 0u : randomArgs();
            break;
        case JORV_TRLX_CONTROL: {
            w[3] = Jorv_ptrToAddr(anyHandle());
            w[4] = anyControlCode();
            w[5] = rng_.pct(85) ? randomArgs() : 0u;
            w[6] = rng_.pct(60) ? randomArgs() : 0u;
            UInt32 argsSize = 0u;
            UInt32 statusSize = 0u;
            recordSizes(w[4], &argsSize, &statusSize);
            // A NULL record and an argument passed by value do not count as cut short. Any other
            // address has to be word aligned and own the full size the command's table gives; if
            // not, checkAfter accepts no answer but TRLX_EBADARGS or an untouched word.
            const bool refuse = (w[5] != 0u && argsSize != 0u && !usable(w[5], argsSize)) ||
                                (w[6] != 0u && !usable(w[6], statusSize));
            placed_.push_back({&w[2], false, refuse});
            return sim::host::addrOf(w);
        }
        case JORV_TRLX_QUEUE:
        case JORV_TRLX_DEQUEUE:
            w[3] = Jorv_ptrToAddr(anyHandle());
            w[4] = rng_.pct(50) ? addrFor(sizeof(TRLX_FrameList), 60) : randomArgs();
            w[5] = rng_.pct(70) ? rng_.below(4u) : rndWord();
            w[6] = rng_.pick({0u, 1u, 100u, 0xFFFFFFFFu});
            break;
        case JORV_TRLX_PROCESS_FRAMES:
        case JORV_TRLX_GET_PROCESSED_FRAMES:
            w[3] = Jorv_ptrToAddr(anyHandle());
            w[4] = rng_.pct(50) ? addrFor(sizeof(TRLX_ProcessList), 60) : randomArgs();
            w[5] = rng_.pick({0u, 1u, 100u, 0xFFFFFFFFu});
            break;
        case JORV_TRLX_GET_FIRMWARE_VERSION:
            // A marker the version query has to leave alone; checkVersion sends the same one and
            // compares it.
            w[3] = 0x5157A705u;
            break;
        default:
            w[3] = rndWord();
            break;
        }
        // Reached by all commands but control, which records its own entry because it alone may
        // demand a refusal.
        placed_.push_back({isCreate ? &w[4] : &w[2], isCreate, false});
        return sim::host::addrOf(w);
    }

    // Used both to size the status record of an honest create and to place a hostile one. A driver
    // missing here gets one word, so a driver with a longer status record has to be added before
    // honest creates of it can succeed.
    static UInt32 statusBytes(UInt32 drvId)
    {
        if (drvId == JORV_DRVID_M2M_NSF) {
            return sizeof(Jorv_NsfCreateStatus);
        }
        if (drvId == JORV_DRVID_M2M_SC) {
            return sizeof(Jorv_M2mScCreateStatus);
        }
        if (drvId == JORV_DRVID_DISPLAY) {
            return sizeof(Jorv_DispCreateStatus);
        }
        if (drvId == JORV_DRVID_GRPX_DISPLAY) {
            return sizeof(Jorv_GrpxCreateStatus);
        }
        return (drvId == JORV_DRVID_M2M_DEI) ? sizeof(Jorv_M2mDeiCreateStatus) : 4u;
    }

    /* ------------------------------------------------ deinterlacer */
    /* The deinterlacer's steps draw from a generator of their own, so the
     * other drivers' record sequences stay as they were. */
    template <typename F> void withDeiRng(F f)
    {
        // While f runs, rng_ is the deinterlacer's generator and deiRng_ keeps the main one. Calls
        // must not be nested: a second exchange inside f would bring the main generator back.
        std::swap(rng_, deiRng_);
        f();
        std::swap(rng_, deiRng_);
    }

    /* A host record of type T (sometimes NULL, sometimes hostile). */
    template <typename T> T *deiSub(const T &value, UInt32 nullPct)
    {
        // A nullPct of 100 gives NULL every time. In a clean create the hostile case is skipped
        // before its draw, so what remains is NULL or a copy of value in the arena.
        if (rng_.pct(nullPct)) {
            return nullptr;
        }
        if (!deiClean_ && rng_.pct(8)) {
            return reinterpret_cast<T *>(Jorv_addrToPtr(hostileAddr(sizeof(T))));
        }
        auto *p = reinterpret_cast<T *>(take(sizeof(T)));
        if (p != nullptr) {
            *p = value;
        }
        return p;
    }

    TRLX_Format deiFormat(UInt32 w, UInt32 h, UInt32 scan)
    {
        TRLX_Format f = {};
        /* Odd sizes stay within the buffers deiFrame gives (a frame's
         * planes are checked for the size its format gives, and the paths
         * write all of it). */
        if (deiClean_) {
            // A well-formed create takes the shared helper's format and makes no draws here.
            return sim::deiHostFormat(w, h, scan);
        }
        // Width, height and pitches can shrink but not grow beyond what the caller asked for. With
        // w 64 and h 32, the largest frame is a pitch of 128 bytes times 32 lines, exactly
        // kDeiBufBytes.
        f.width = rng_.pct(95) ? w : rng_.below(w + 1u);
        f.height = rng_.pct(95) ? h : rng_.below(h + 1u);
        f.pitch[0] = rng_.pct(95) ? 2u * w : rng_.below(2u * w + 1u);
        f.pitch[1] = rng_.pct(90) ? w : rng_.below(2u * w + 1u);
        f.dataFormat = rng_.pct(90) ? static_cast<UInt32>(TRLX_DF_YUV422I_YUYV) : rng_.below(12u);
        f.scanFormat = rng_.pct(95) ? scan : smallWord();
        f.bpp = TRLX_BPP_BITS16;
        return f;
    }

    Jorv_M2mDeiChParams deiChannel()
    {
        Jorv_M2mDeiChParams c = {};
        // The input is 16 lines high and both outputs are 32, the ratio of an interlaced field to
        // the progressive frame made from it.
        c.inFmt = deiFormat(64u, 16u, rng_.pct(70) ? TRLX_SF_INTERLACED : TRLX_SF_PROGRESSIVE);
        c.outFmtDei = deiSub(deiFormat(64u, 32u, TRLX_SF_PROGRESSIVE), 20);
        c.outFmtVip = deiSub(deiFormat(64u, 32u, TRLX_SF_PROGRESSIVE), 30);
        c.inFmtFldN_1 = deiSub(deiFormat(64u, 16u, TRLX_SF_INTERLACED), deiClean_ ? 100u : 80u);
        c.inMemType = rng_.pct(90) ? 0u : rng_.below(3u);
        c.drnEnable = rng_.below(2u);
        c.comprEnable = rng_.below(2u);
        const Jorv_DeiConfig dei = {rng_.below(2u), (deiClean_ || rng_.pct(90)) ? 3u : smallWord(), rng_.below(2u),
                                    0u, 0u, 0u};
        /* A clean channel fits half the instances: a record on 0 to 2, none
         * on 3 to 5. */
        c.deiCfg = deiSub(dei, deiClean_ ? 50u : 15u);
        c.deiHqCfg = deiSub(Jorv_DeiHqConfig{}, deiClean_ ? 100u : 90u);
        const Jorv_ScConfig sc = {rng_.below(2u), 0u, 0u, rng_.below(2u), 0u, 0u};
        c.scCfg = deiSub(sc, 50);
        c.vipScCfg = deiSub(sc, 50);
        // A good crop window is the full 64 x 32 output. A clean channel keeps these sizes, as a
        // window outside the picture would be a reason to refuse the create.
        const Jorv_CropConfig crop = {0u, 0u, (deiClean_ || rng_.pct(90)) ? 64u : smallWord(),
                                      (deiClean_ || rng_.pct(90)) ? 32u : smallWord()};
        c.deiCropCfg = deiSub(crop, 60);
        c.vipCropCfg = deiSub(crop, 60);
        // 16 lines are the whole input picture and 8 are half of it; 0 and 5 are the odd choices.
        // The slice record is left out in 70 percent of the channels, clean or not.
        const Jorv_SubFrameParams sf = {rng_.below(2u), rng_.pick({8u, 16u, 0u, 5u})};
        c.subFrameParams = deiSub(sf, 70);
        return c;
    }

    /* A create record of the deinterlacer, sometimes hostile. */
    UInt32 deiCreateArgs()
    {
        auto *a = reinterpret_cast<Jorv_M2mDeiCreateParams *>(take(sizeof(Jorv_M2mDeiCreateParams)));
        if (a == nullptr) {
            return 0u;
        }
        const UInt32 n = 1u + rng_.below(3u);
        a->mode = (deiClean_ || rng_.pct(92)) ? rng_.below(2u) : rng_.pick({2u, 0xFFFFFFFFu});
        // Drawn apart from the array, which has n entries. A count of 16 with an array of 3 makes
        // the driver look at arena memory behind the array, and 0x80000001 makes count times size
        // wrap in 32 bits.
        a->numCh = (deiClean_ || rng_.pct(92)) ? n : rng_.pick({0u, 16u, 17u, 0xFFFFFFFFu, 0x80000001u});
        a->deiHqCtxMode = rng_.below(2u);
        a->isVipScReq = deiClean_ ? 0u : (rng_.pct(90) ? rng_.below(2u) : rndWord());
        if (deiClean_ || rng_.pct(88)) {
            auto *c = reinterpret_cast<Jorv_M2mDeiChParams *>(take(n * sizeof(Jorv_M2mDeiChParams)));
            // If the arena is full the loop is skipped and chParams becomes NULL, one more case
            // the driver has to refuse.
            for (UInt32 ch = 0; (c != nullptr) && ch < n; ch++) {
                c[ch] = deiChannel();
            }
            a->chParams = c;
        } else {
            a->chParams = reinterpret_cast<Jorv_M2mDeiChParams *>(
                Jorv_addrToPtr(rng_.pct(50) ? hostileAddr(n * sizeof(Jorv_M2mDeiChParams)) : 0u));
        }
        return sim::host::addrOf(a);
    }

    /* A deinterlacer request of one or two frames, sometimes hostile. */
    UInt32 deiProcessList(const Chan &c)
    {
        auto *pl = reinterpret_cast<TRLX_ProcessList *>(take(sizeof(TRLX_ProcessList)));
        if (pl == nullptr) {
            return 0u;
        }
        /* Mostly the shape the handle takes (its output paths, its channels). */
        UInt32 outs = 1u + rng_.below(2u);
        // The starting guesses, one or two output lists and up to two channels, are used when the
        // handle no longer belongs to a deinterlacer or in one of ten requests, so shapes that do
        // not match the channel occur too.
        UInt32 chans = 2u;
        /* Only while the channel object is still an open deinterlacer: a
         * hostile delete may have closed it and another driver's create
         * taken the object. */
        const auto *tc = static_cast<const Tdm_Channel *>(c.handle);
        // The test looks straight into the firmware's channel object. Each condition guards the
        // next, and the driver id has to match before drvHandle may be read as a deinterlacer
        // handle: another driver's handle has a different layout.
        if (isChannelObjectAddr(Jorv_ptrToAddr(c.handle)) && (tc->isUsed == 1u) && (tc->drv != nullptr) &&
            (tc->drv->drvOps != nullptr) && (tc->drv->drvOps->drvId == JORV_DRVID_M2M_DEI)) {
            const auto *h = static_cast<const JorvMdrv_DeiHandleObj *>(tc->drvHandle);
            if (h != nullptr && rng_.pct(90)) {
                // The number of output lists must match what the instance needs, so taking it from
                // the instance lets most requests get past the first shape check.
                outs = h->instObj->numOutListReq;
                chans = (h->numCh < 2u) ? h->numCh : 2u;
            }
        }
        const UInt32 n = rng_.pct(95) ? 1u + rng_.below(chans) : rng_.pick({0u, 17u, 64u, 65u, 0xFFFFFFFFu});
        pl->numInLists = rng_.pct(95) ? 1u : rng_.pick({0u, 2u, 5u, 65u, 0xFFFFFFFFu});
        pl->numOutLists = rng_.pct(95) ? outs : rng_.pick({0u, 3u, 5u, 65u, 0xFFFFFFFFu});
        // List 0 is the input and lists 1 and 2 the outputs. Both outputs are filled in even if
        // numOutLists is 1, so a count that is too large by one meets a valid list.
        for (UInt32 l = 0; l < 3u; l++) {
            const UInt32 addr = rng_.pct(97) ? addrFor(sizeof(TRLX_FrameList), 100) : hostileAddr(sizeof(TRLX_FrameList));
            auto *list = reinterpret_cast<TRLX_FrameList *>(Jorv_addrToPtr(addr));
            if (usable(addr, sizeof(TRLX_FrameList))) {
                // A list with one frame more than the others of its request: the counts have to
                // agree, and this tests that they are compared.
                list->numFrames = rng_.pct(97) ? n : n + 1u;
                // n may be as large as 0xFFFFFFFF, so filling stops at three frames; the remaining
                // entries stay NULL from take, and a driver that trusts the count runs into them.
                for (UInt32 i = 0; (i < n) && (i < 3u); i++) {
                    list->frames[i] = static_cast<TRLX_Frame *>(
                        Jorv_addrToPtr(rng_.pct(97) ? deiFrame(rng_.pct(70) ? i : rng_.below(3u)) : hostileAddr(60u)));
                }
                if (rng_.pct(10)) {
                    list->perListCfg = Jorv_addrToPtr(deiRtParams());
                }
            }
            if (l == 0u) {
                pl->inFrameList[0] = list;
            } else {
                pl->outFrameList[l - 1u] = list;
            }
        }
        return sim::host::addrOf(pl);
    }

    UInt32 deiFrame(UInt32 ch)
    {
        auto *f = reinterpret_cast<TRLX_Frame *>(take(sizeof(TRLX_Frame)));
        if (f == nullptr) {
            return 0u;
        }
        /* Every plane of every frame in one buffer, large enough for the
         * formats deiChannel gives (64 x 32 at 2 bytes a pixel). */
        if (deiBuf_ == 0u) {
            // The 16 spare bytes pay for rounding up to the 16-byte grid: an address ending in 0x8
            // moves up by 8, and the 4096 bytes still lie inside the block. One buffer serves all
            // frames because the contents do not matter and separate ones would soon use up the
            // arena.
            UInt8 *b = take(kDeiBufBytes + 16u);
            deiBuf_ = (b != nullptr) ? ((sim::host::addrOf(b) + 15u) & ~15u) : 0u;
        }
        for (UInt32 plane = 0; plane < 2u; plane++) {
            f->addr[0][plane] = Jorv_addrToPtr(rng_.pct(98) ? deiBuf_ : hostileAddr(64u));
        }
        // Mostly the channel the caller names; otherwise a number the handle may not have.
        f->channelNum = rng_.pct(97) ? ch : smallWord();
        f->fid = rng_.below(3u);
        if (rng_.pct(15)) {
            f->perFrameCfg = Jorv_addrToPtr(deiRtParams());
        }
        /* Slice progress for sliced channels, sometimes out of order or
         * hostile. */
        if (rng_.pct(35)) {
            // Even a good record often carries a slice number that does not follow the one before,
            // since each frame draws it anew from 0 to 4.
            const UInt32 a = addrFor(sizeof(TRLX_SubFrameInfo), 92);
            if (usable(a, sizeof(TRLX_SubFrameInfo))) {
                auto *sf = reinterpret_cast<TRLX_SubFrameInfo *>(Jorv_addrToPtr(a));
                sf->subFrameNum = rng_.pct(90) ? rng_.below(5u) : smallWord();
                sf->numInLines = rng_.below(20u);
            }
            f->subFrameInfo = reinterpret_cast<TRLX_SubFrameInfo *>(Jorv_addrToPtr(a));
        }
        return sim::host::addrOf(f);
    }

    /* A run-time record whose members are NULL, records of random words in
     * the arena, or hostile. */
    UInt32 deiRtParams()
    {
        // If the record itself is hostile, its address is returned without touching it; the words
        // below are filled in only where the test may write.
        const UInt32 addr = addrFor(sizeof(Jorv_M2mDeiRtParams), 85);
        if (!usable(addr, sizeof(Jorv_M2mDeiRtParams))) {
            return addr;
        }
        auto *w = reinterpret_cast<UInt32 *>(Jorv_addrToPtr(addr));
        for (UInt32 i = 0; i < sizeof(Jorv_M2mDeiRtParams) / 4u; i++) {
            const UInt32 k = rng_.below(100u);
            // Every word is treated as a pointer: 60 percent are NULL, 30 percent point to 32
            // bytes of the arena and 10 percent are hostile. This goes by the record's size, so
            // new members are covered without a change here.
            w[i] = (k < 60u) ? 0u : ((k < 90u) ? addrFor(32u, 100) : hostileAddr(32u));
            // Only the arena records get contents; the test on k keeps it from writing through an
            // address drawn as hostile, even one that happens to be usable.
            if ((k >= 60u) && (k < 90u) && usable(w[i], 32u)) {
                auto *rec = reinterpret_cast<UInt32 *>(Jorv_addrToPtr(w[i]));
                for (UInt32 j = 0; j < 8u; j++) {
                    rec[j] = rng_.pct(70) ? 0u : smallWord();
                }
            }
        }
        return addr;
    }

    /* Lends every deinterlaced channel of a new handle the motion-vector
     * buffers its context information asks for (in the arena). */
    void deiLend(Chan &c)
    {
        // Three is the largest channel count deiCreateArgs gives a well-formed create. The first
        // channel whose information is refused ends the loop, which is how a handle with fewer
        // channels is handled.
        for (UInt32 ch = 0u; ch < 3u; ch++) {
            auto *info = reinterpret_cast<Jorv_DeiCtxInfo *>(take(sizeof(Jorv_DeiCtxInfo)));
            auto *buf = reinterpret_cast<Jorv_DeiCtxBuf *>(take(sizeof(Jorv_DeiCtxBuf)));
            if ((info == nullptr) || (buf == nullptr)) {
                return;
            }
            info->channelNum = ch;
            if (TRLX_SOK != honestControl(c, JORV_CMD_GET_DEI_CTX_INFO, info, nullptr)) {
                return;
            }
            buf->channelNum = ch;
            // The counts come from the firmware's answer, so they are limited by the array's size
            // as well. A buffer size of 8192 bytes or more is not served, to keep the lending from
            // eating the arena.
            for (UInt32 i = 0u; (i < info->numMv) && (i < JORV_DEI_MAX_CTX_MV_BUF) && (info->mvBufSize < 8192u); i++) {
                UInt8 *p = take(info->mvBufSize + 16u);
                // Asks for 16 more bytes and rounds up to the 16-byte grid; if the arena is full
                // the entry is NULL and the firmware has to refuse or ignore it.
                buf->mvBuf[i] = (p != nullptr) ? Jorv_addrToPtr((sim::host::addrOf(p) + 15u) & ~15u) : nullptr;
            }
            (void)honestControl(c, JORV_CMD_SET_DEI_CTX_BUF, buf, nullptr);
        }
    }

    /* A request (lists, frames and run-time records sometimes hostile), or
     * a collection. */
    void deiRequest(Chan &c, UInt32 n)
    {
        // Sends 60 percent requests and 40 percent collections, both with a timeout of 0, so
        // neither waits for the hardware. Any defined status will do; the accepted requests are
        // counted for the summary.
        if (rng_.pct(60)) {
            const Int32 st = honestFrames(c, JORV_TRLX_PROCESS_FRAMES, deiProcessList(c), 0u);
            EXPECT_TRUE(isStatus(st)) << "deinterlacer process at record " << n << " returned " << st;
            deiProcessed_ += (st == TRLX_SOK) ? 1u : 0u;
        } else {
            auto *back = reinterpret_cast<TRLX_ProcessList *>(take(sizeof(TRLX_ProcessList)));
            if (back != nullptr) {
                const Int32 st = honestFrames(c, JORV_TRLX_GET_PROCESSED_FRAMES, sim::host::addrOf(back), 0u);
                EXPECT_TRUE(isStatus(st)) << "deinterlacer collect at record " << n << " returned " << st;
            }
        }
    }

    /* Opens a deinterlacer channel (records often hostile), closes one, or
     * sends a create block of random shape for the deinterlacer. */
    void deiStep(UInt32 n)
    {
        // The shares: 30 percent open a channel (and always when none is open), 15 percent send a
        // control, 27 percent a request or collection, 10 percent close one, and the remaining 18
        // percent send a raw create.
        const UInt32 r = rng_.below(100u);
        if (r < 30u || deiChans_.empty()) {
            UInt32 event = 0u;
            bool done = false;
            /* Half the creates are well formed, so that requests run. */
            deiClean_ = rng_.pct(50);
            TRLX_Handle h =
                honestCreate(JORV_DRVID_M2M_DEI, 1u + rng_.below(4u), deiClean_ || rng_.pct(50), &event, &done);
            // Has to be cleared before the requests below: while it is set, the sub-records
            // contain nothing hostile.
            deiClean_ = false;
            EXPECT_TRUE(done) << "create of the deinterlacer did not end at record " << n << "\n"
                              << sim::blockedReport();
            if (h != nullptr) {
                opened_++;
                EXPECT_TRUE(isChannelObjectAddr(Jorv_ptrToAddr(h)));
                deiChans_.push_back({h, event, JORV_DRVID_M2M_DEI, true, 0u});
                if (rng_.pct(70)) {
                    deiLend(deiChans_.back());
                }
                /* A few requests at once: channels live only a few steps. */
                for (UInt32 k = 0u; k < 2u + rng_.below(4u); k++) {
                    // Two to five requests or collections right after the create, so that even a
                    // channel closed by the next step has done some work.
                    deiRequest(deiChans_.back(), n);
                }
            }
            return;
        }
        if (r < 45u) {
            /* A control of the family (or another code) with a record of
             * random contents, sometimes outside host memory. */
            Chan &c = deiChans_[rng_.below(static_cast<UInt32>(deiChans_.size()))];
            const UInt32 codes[] = {JORV_CMD_GET_DEI_CTX_INFO, JORV_CMD_SET_DEI_CTX_BUF, JORV_CMD_GET_DEI_CTX_BUF,
                                    JORV_M2M_CMD_READ_DEI_ADV_CFG, JORV_M2M_CMD_WRITE_DEI_ADV_CFG,
                                    JORV_M2M_CMD_READ_DEIHQ_ADV_CFG, TRLX_CMD_STOP, 0x10000001u,
                                    JORV_CMD_SET_SC_LAZY_LOADING, JORV_M2M_CMD_READ_SC_ADV_CFG,
                                    JORV_CMD_SET_SC_COEFF};
            const UInt32 cmd = rng_.pick(codes);
            const UInt32 args = rng_.pct(50) ? wellFormedArgs() : randomArgs();
            const Int32 st = honestControl(c, cmd, Jorv_addrToPtr(args), nullptr);
            EXPECT_TRUE(isStatus(st)) << "deinterlacer control at record " << n << " returned " << st;
            UInt32 argsSize = 0u;
            UInt32 statusSize = 0u;
            recordSizes(cmd, &argsSize, &statusSize);
            // Stop is left out because its answer does not depend on the record, and NULL because
            // this check is about records that are present but cut short or misaligned.
            if ((cmd != TRLX_CMD_STOP) && (args != 0u) && !usable(args, argsSize)) {
                EXPECT_EQ(st, TRLX_EBADARGS) << "deinterlacer control 0x" << std::hex << cmd
                                             << " with its record at 0x" << args << " at record " << std::dec << n;
            }
            return;
        }
        if (r < 72u) {
            /* A request (lists, frames and run-time records sometimes
             * hostile), or a collection. */
            deiRequest(deiChans_[rng_.below(static_cast<UInt32>(deiChans_.size()))], n);
            return;
        }
        if (r < 82u) {
            /* Usually collect, stop and collect again so that the delete can
             * close; sometimes delete with work outstanding, which the
             * driver refuses and the channel survives. */
            const UInt32 i = rng_.below(static_cast<UInt32>(deiChans_.size()));
            Chan &c = deiChans_[i];
            if (rng_.pct(75)) {
                deiQuiesce(c);
            }
            const Int32 st = honestDelete(c);
            EXPECT_TRUE(isStatus(st)) << "deinterlacer delete at record " << n << " returned " << st;
            // A refused delete leaves the channel in the list, so a later step or the end of the
            // boot tries again. The reference c is invalid after the erase.
            if (!c.open) {
                deiChans_.erase(deiChans_.begin() + i);
            }
            return;
        }
        auto *b = reinterpret_cast<JORV_PSrvTrlxCreateParams *>(take(sizeof(JORV_PSrvTrlxCreateParams)));
        if (b == nullptr) {
            return;
        }
        b->command = JORV_TRLX_CREATE;
        b->hostTaskInstance = 1u + rng_.below(4u);
        b->drvId = JORV_DRVID_M2M_DEI;
        b->instanceId = rng_.pct(80) ? rng_.below(6u) : rndWord();
        b->createArgs = Jorv_addrToPtr(rng_.pct(70) ? deiCreateArgs() : randomArgs());
        b->createStatusArgs = Jorv_addrToPtr(addrFor(sizeof(Jorv_M2mDeiCreateStatus), 70));
        // Sent like an honest block, so the answer is waited for, but with a hostile content. The
        // wait is on the handle: NULL means refused, and a real handle puts the channel in the
        // list with the event number the firmware returned.
        const bool done = runOne(JORV_PSRV_CTRL_EVENT, reinterpret_cast<UInt32 *>(b),
                                 reinterpret_cast<UInt32 *>(&b->trlxHandle), kPendingHandle);
        EXPECT_TRUE(done) << "hostile deinterlacer create did not end at record " << n;
        if (done && (b->trlxHandle != nullptr)) {
            opened_++;
            deiChans_.push_back({b->trlxHandle, b->tandrlNtyNo, JORV_DRVID_M2M_DEI, true, 0u});
        }
    }

    /* ------------------------------------------------------ scaler */
    /* An optional sub-record: none, in the arena, or hostile. */
    template <typename T> T *scSubRecord()
    {
        // Half of the records are missing, 40 percent lie in the arena with four of five words
        // zero, and 10 percent are at a hostile address.
        const UInt32 r = rng_.below(100u);
        if (r < 50u) {
            return nullptr;
        }
        if (r < 90u) {
            T *t = reinterpret_cast<T *>(take(sizeof(T)));
            if (t != nullptr) {
                UInt32 *w = reinterpret_cast<UInt32 *>(t);
                for (UInt32 i = 0; i < sizeof(T) / 4u; i++) {
                    w[i] = rng_.pct(80) ? 0u : smallWord();
                }
            }
            return t;
        }
        return reinterpret_cast<T *>(Jorv_addrToPtr(hostileAddr(sizeof(T))));
    }

    /* A create record of the scaler, sometimes hostile. */
    UInt32 scCreateArgs()
    {
        auto *a = reinterpret_cast<Jorv_M2mScCreateParams *>(take(sizeof(Jorv_M2mScCreateParams)));
        if (a == nullptr) {
            return 0u;
        }
        const UInt32 n = 1u + rng_.below(3u);
        a->mode = rng_.pct(90) ? rng_.below(2u) : smallWord();
        // 64 and 65 stand for counts around a limit; the array has just n entries of 1 to 3, so a
        // driver has to check the whole array lies in host memory before it reads a channel.
        a->numChannels = rng_.pct(92) ? n : rng_.pick({0u, 64u, 65u, 0xFFFFFFFFu});
        if (rng_.pct(85)) {
            auto *c = reinterpret_cast<Jorv_M2mScChParams *>(take(n * sizeof(Jorv_M2mScChParams)));
            for (UInt32 ch = 0; (c != nullptr) && ch < n; ch++) {
                c[ch] = {};
                // The usual case halves a 64 x 32 picture to 32 x 16. The pitches are two bytes a
                // pixel, 128 and 64, which matches the interleaved format; any of the values may
                // be replaced by an odd one.
                c[ch].inFmt.width = rng_.pct(95) ? 64u : smallWord();
                c[ch].inFmt.height = rng_.pct(95) ? 32u : smallWord();
                c[ch].inFmt.pitch[0] = rng_.pct(95) ? 128u : smallWord();
                c[ch].inFmt.dataFormat = rng_.pct(90) ? static_cast<UInt32>(TRLX_DF_YUV422I_YUYV) : smallWord();
                c[ch].inFmt.scanFormat = TRLX_SF_PROGRESSIVE;
                // Copied after the input was mutated, so both sides agree in data and scan format
                // even when the format is not a valid one, and only the sizes differ.
                c[ch].outFmt = c[ch].inFmt;
                c[ch].outFmt.width = rng_.pct(95) ? 32u : smallWord();
                c[ch].outFmt.height = rng_.pct(95) ? 16u : smallWord();
                c[ch].outFmt.pitch[0] = rng_.pct(95) ? 64u : smallWord();
                c[ch].scCfg = scSubRecord<Jorv_ScConfig>();
                c[ch].srcCropCfg = scSubRecord<Jorv_CropConfig>();
                c[ch].subFrameParams = scSubRecord<Jorv_SubFrameParams>();
                c[ch].inMemType = rng_.pct(95) ? 0u : smallWord();
                c[ch].outMemType = rng_.pct(95) ? 0u : smallWord();
            }
            a->chParams = c;
        } else {
            a->chParams =
                reinterpret_cast<Jorv_M2mScChParams *>(Jorv_addrToPtr(hostileAddr(n * sizeof(Jorv_M2mScChParams))));
        }
        return sim::host::addrOf(a);
    }

    /* ------------------------------------------------ noise filter */
    Jorv_NsfDataFormat nsfFormat(UInt32 ch)
    {
        Jorv_NsfDataFormat f = {};
        f.channelNum = rng_.pct(97) ? ch : smallWord();
        /* Odd sizes stay within the buffers nsfFrame gives (the drivers
         * check a buffer for the size the format gives, and the engine
         * writes all of it: a larger format would only make it write the
         * test's own memory outside those buffers). */
        f.inFrameWidth = rng_.pct(95) ? kNsfW : rng_.below(kNsfW + 1u);
        f.inFrameHeight = rng_.pct(95) ? kNsfH : rng_.below(kNsfH + 1u);
        // At most 64 bytes a line times 16 lines, 1024 bytes, the size nsfFrame allocates for
        // every plane.
        f.inPitch = rng_.pct(95) ? 2u * kNsfW : rng_.below(2u * kNsfW + 1u);
        f.outPitch[0] = rng_.pct(97) ? kNsfW : rng_.below(kNsfW + 1u);
        f.outPitch[1] = rng_.pct(97) ? kNsfW : rng_.below(kNsfW + 1u);
        f.inMemType = rng_.below(2u);
        f.outMemType = rng_.below(2u);
        return f;
    }

    Jorv_NsfProcessingCfg nsfConfig(UInt32 ch, bool sliced)
    {
        Jorv_NsfProcessingCfg c;
        UInt32 *w = reinterpret_cast<UInt32 *>(&c);
        // First every word becomes the default marker or a small value, then the fields that
        // decide whether the record is accepted are set. Fields added to the structure are thus
        // filled too.
        for (UInt32 i = 0; i < sizeof(c) / 4u; i++) {
            w[i] = rng_.pct(50) ? JORV_NSF_USE_DEFAULT : smallWord();
        }
        c.channelNum = rng_.pct(97) ? ch : smallWord();
        c.bypassMode = rng_.pct(90) ? rng_.below(4u) : smallWord();
        c.frameNoiseAutoCalcEnable = rng_.below(2u);
        c.frameNoiseCalcReset = rng_.below(2u);
        c.subFrameModeEnable = sliced ? 1u : 0u;
        // 8 lines normally. The odd values are no lines, one line, a count that does not fit 16
        // bits, and 18 lines, two more than the frame has.
        c.numLinesPerSubFrame = rng_.pct(95) ? kNsfSlice : rng_.pick({0u, 1u, 0x10000u, kNsfH + 2u});
        return c;
    }

    /* A create record of the noise filter, sometimes hostile. */
    UInt32 nsfCreateArgs()
    {
        auto *a = reinterpret_cast<Jorv_NsfCreateParams *>(take(sizeof(Jorv_NsfCreateParams)));
        if (a == nullptr) {
            return 0u;
        }
        const UInt32 n = 1u + rng_.below(3u);
        a->numCh = rng_.pct(92) ? n : rng_.pick({0u, 16u, 17u, 0xFFFFFFFFu, 0x80000001u});
        // Drawn once for the whole create, so the channels of a handle agree on slices; mixed
        // modes then come only from later control commands and run-time records.
        const bool sliced = rng_.pct(30);
        if (rng_.pct(85)) {
            auto *f = reinterpret_cast<Jorv_NsfDataFormat *>(take(n * sizeof(Jorv_NsfDataFormat)));
            auto *c = reinterpret_cast<Jorv_NsfProcessingCfg *>(take(n * sizeof(Jorv_NsfProcessingCfg)));
            for (UInt32 ch = 0; (f != nullptr) && (c != nullptr) && ch < n; ch++) {
                f[ch] = nsfFormat(ch);
                c[ch] = nsfConfig(ch, sliced);
            }
            a->dataFormat = f;
            a->processingCfg = c;
        } else {
            a->dataFormat = reinterpret_cast<Jorv_NsfDataFormat *>(Jorv_addrToPtr(hostileAddr(n * sizeof(Jorv_NsfDataFormat))));
            // The two arrays are drawn apart, so a bad format array also meets a good
            // configuration array: both have to be checked, not just the first.
            a->processingCfg =
                reinterpret_cast<Jorv_NsfProcessingCfg *>(Jorv_addrToPtr(addrFor(n * sizeof(Jorv_NsfProcessingCfg), 50)));
        }
        return sim::host::addrOf(a);
    }

    /* A frame record for the noise filter: buffers of the arena (or hostile). */
    UInt32 nsfFrame(UInt32 ch, bool withSlice)
    {
        auto *f = reinterpret_cast<TRLX_Frame *>(take(sizeof(TRLX_Frame)));
        if (f == nullptr) {
            return 0u;
        }
        // 32 x 16 pixels at two bytes each, 1024 bytes. Every plane takes this much from the
        // arena, which makes noise-filter requests the dearer ones: three frames with two planes
        // are 6 KB.
        const UInt32 bytes = 2u * kNsfW * kNsfH;
        for (UInt32 plane = 0; plane < 2u; plane++) {
            f->addr[0][plane] = Jorv_addrToPtr(rng_.pct(98) ? addrFor(bytes, 100) : hostileAddr(bytes));
        }
        f->channelNum = rng_.pct(97) ? ch : smallWord();
        f->fid = rng_.below(3u);
        // A sliced request always has a slice record, while an unsliced one leaves it out in 5
        // percent of the frames.
        if (withSlice || rng_.pct(95)) {
            auto *sf = reinterpret_cast<TRLX_SubFrameInfo *>(Jorv_addrToPtr(addrFor(sizeof(TRLX_SubFrameInfo), 97)));
            if (usable(sim::host::addrOf(sf), sizeof(*sf))) {
                sf->subFrameNum = rng_.pct(95) ? rng_.below(kNsfH / kNsfSlice) : smallWord();
            }
            f->subFrameInfo = sf;
        }
        if (rng_.pct(10)) {
            auto *rt = reinterpret_cast<Jorv_M2mNsfRtParams *>(Jorv_addrToPtr(addrFor(sizeof(Jorv_M2mNsfRtParams), 85)));
            if (usable(sim::host::addrOf(rt), sizeof(*rt))) {
                // The nested records are independent of each other, so a run-time change may carry
                // a new format, a new configuration, both or neither, each in good or bad memory.
                if (rng_.pct(50)) {
                    auto *df = reinterpret_cast<Jorv_NsfDataFormat *>(Jorv_addrToPtr(addrFor(sizeof(Jorv_NsfDataFormat), 85)));
                    if (usable(sim::host::addrOf(df), sizeof(*df))) {
                        *df = nsfFormat(ch);
                    }
                    rt->dataFormat = df;
                }
                if (rng_.pct(50)) {
                    auto *pc = reinterpret_cast<Jorv_NsfProcessingCfg *>(
                        Jorv_addrToPtr(addrFor(sizeof(Jorv_NsfProcessingCfg), 85)));
                    if (usable(sim::host::addrOf(pc), sizeof(*pc))) {
                        *pc = nsfConfig(ch, withSlice);
                    }
                    rt->processingCfg = pc;
                }
            }
            f->perFrameCfg = rt;
        }
        return sim::host::addrOf(f);
    }

    /* A process list of 1 to 3 frames, sometimes hostile in its shape. */
    UInt32 nsfProcessList()
    {
        auto *pl = reinterpret_cast<TRLX_ProcessList *>(take(sizeof(TRLX_ProcessList)));
        if (pl == nullptr) {
            return 0u;
        }
        // One or two frames in the ordinary case. 64 and 65 lie around the size of a frame list,
        // and the larger counts must be refused before any entry is read.
        const UInt32 n = rng_.pct(95) ? 1u + rng_.below(2u) : rng_.pick({0u, 5u, 64u, 65u, 0xFFFFFFFFu});
        const bool sliced = rng_.pct(30);
        pl->numInLists = rng_.pct(97) ? 2u : rng_.pick({0u, 1u, 3u, 4u, 5u, 65u, 0xFFFFFFFFu});
        pl->numOutLists = rng_.pct(97) ? 1u : rng_.pick({0u, 2u, 4u, 5u, 65u, 0xFFFFFFFFu});
        TRLX_FrameList *lists[3] = {};
        UInt32 chOf[3];
        for (UInt32 &ch : chOf) {
            // Three of four frames belong to channel 0, so a request of two frames often names the
            // same channel twice, besides requests that mix channels.
            ch = rng_.pct(75) ? 0u : rng_.below(3u);
        }
        for (UInt32 l = 0; l < 3u; l++) {
            const UInt32 addr = rng_.pct(98) ? addrFor(sizeof(TRLX_FrameList), 100) : hostileAddr(sizeof(TRLX_FrameList));
            lists[l] = reinterpret_cast<TRLX_FrameList *>(Jorv_addrToPtr(addr));
            if (!usable(addr, sizeof(TRLX_FrameList))) {
                continue;
            }
            lists[l]->numFrames = rng_.pct(98) ? n : n + 1u;
            // The limit of 3 matches the size of chOf; n can be far larger.
            for (UInt32 i = 0; i < n && i < 3u; i++) {
                lists[l]->frames[i] = static_cast<TRLX_Frame *>(
                    Jorv_addrToPtr(rng_.pct(98) ? nsfFrame(chOf[i], sliced) : hostileAddr(60u)));
            }
        }
        pl->inFrameList[0] = lists[0];
        pl->inFrameList[1] = lists[1];
        pl->outFrameList[0] = lists[2];
        return sim::host::addrOf(pl);
    }

    // One block structure serves both commands, since the code, handle, list and timeout lie at
    // the same places in makeBlock's view of them too. The caller chooses by code.
    Int32 honestFrames(Chan &c, UInt32 code, UInt32 list, UInt32 timeout)
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxGetProcessedFramesParams *>(
            take(sizeof(JORV_PSrvTrlxGetProcessedFramesParams)));
        if (b == nullptr) {
            return kPending;
        }
        b->command = code;
        b->trlxHandle = c.handle;
        b->processList = reinterpret_cast<TRLX_ProcessList *>(Jorv_addrToPtr(list));
        b->timeout = timeout;
        const bool done = runOne(c.event, reinterpret_cast<UInt32 *>(b), reinterpret_cast<UInt32 *>(&b->returnValue),
                                 static_cast<UInt32>(kPending));
        // The event is gone, so the channel is too: it is marked closed and the caller sees the
        // same status as for a bad handle, instead of a wait that could not end.
        if (notSent_) {
            c.open = false;
            return TRLX_EBADARGS;
        }
        return done ? b->returnValue : kPending;
    }

    /* Collects everything a noise-filter channel has finished. */
    void nsfCollectAll(Chan &c, UInt32 n)
    {
        // One answer returns one request. nsfStep collects as soon as four are outstanding, so
        // eight turns are ample, and the limit ends the loop if the count and the firmware
        // disagree.
        for (UInt32 guard = 0; guard < 8u && c.pending > 0u; guard++) {
            auto *back = reinterpret_cast<TRLX_ProcessList *>(take(sizeof(TRLX_ProcessList)));
            if (back == nullptr) {
                return;
            }
            const Int32 st = honestFrames(c, JORV_TRLX_GET_PROCESSED_FRAMES, sim::host::addrOf(back), 0u);
            EXPECT_TRUE(isStatus(st)) << "collect at record " << n << ": " << st;
            if ((st == TRLX_EBADARGS) || (st == TRLX_EUNSUPPORTED_OPS)) {
                /* A hostile delete closed the channel (and another driver's
                 * create may have taken its object): nothing is outstanding. */
                c.pending = 0u;
                break;
            }
            EXPECT_TRUE(st == TRLX_SOK || st == TRLX_ENO_MORE_BUFFERS) << "collect at record " << n << ": " << st;
            // No more buffers means that the rest is still being worked on; pending keeps its
            // count and a later call goes on from there.
            if (st != TRLX_SOK) {
                break;
            }
            c.pending--;
        }
    }

    /* A valid step on a noise-filter channel: a process list, a collection
     * or a control with one of its records. */
    void nsfStep(Chan &c, UInt32 n)
    {
        const UInt32 r = rng_.below(100u);
        if (r < 45u) {
            // Collecting before the fifth request keeps the number outstanding small, so that
            // process lists are refused for their contents and not for a full queue.
            if (c.pending >= 4u) {
                nsfCollectAll(c, n);
            }
            const Int32 st = honestFrames(c, JORV_TRLX_PROCESS_FRAMES, nsfProcessList(), 0u);
            EXPECT_TRUE(isStatus(st)) << "process frames at record " << n << " returned " << st;
            // Must follow the firmware's answer exactly: a refused request is not handed back, and
            // counting it would make later collections wait for something that does not exist.
            c.pending += (st == TRLX_SOK) ? 1u : 0u;
            nsfProcessed_ += (st == TRLX_SOK) ? 1u : 0u;
            return;
        }
        if (r < 65u) {
            nsfCollectAll(c, n);
            return;
        }
        const UInt32 cmds[] = {JORV_NSF_CMD_SET_PROCESSING_CFG, JORV_NSF_CMD_SET_DATA_FORMAT, JORV_NSF_CMD_GET_ADV_CONFIG};
        const UInt32 cmd = rng_.pick(cmds);
        UInt32 args = 0u;
        if (cmd == JORV_NSF_CMD_SET_DATA_FORMAT) {
            args = addrFor(sizeof(Jorv_NsfDataFormat), 85);
            if (usable(args, sizeof(Jorv_NsfDataFormat))) {
                *reinterpret_cast<Jorv_NsfDataFormat *>(Jorv_addrToPtr(args)) = nsfFormat(rng_.below(3u));
            }
        } else if (cmd == JORV_NSF_CMD_SET_PROCESSING_CFG) {
            args = addrFor(sizeof(Jorv_NsfProcessingCfg), 85);
            if (usable(args, sizeof(Jorv_NsfProcessingCfg))) {
                *reinterpret_cast<Jorv_NsfProcessingCfg *>(Jorv_addrToPtr(args)) = nsfConfig(rng_.below(3u), rng_.pct(30));
            }
        } else {
            // Sometimes the record starts 64 bytes before the end of host memory, so whether it
            // fits depends on the size in the driver's table.
            args = rng_.pct(15) ? sim::host::addrOf(tail_ + kTailBytes - 64u) : addrFor(sizeof(Jorv_NsfAdvConfig), 85);
            // The first word is the channel number the firmware reads; one word is enough to write
            // it, so this is done even if the rest of the record is cut off.
            if (usable(args, 4u)) {
                *reinterpret_cast<UInt32 *>(Jorv_addrToPtr(args)) = rng_.pct(85) ? rng_.below(3u) : smallWord();
            }
        }
        const Int32 st = honestControl(c, cmd, Jorv_addrToPtr(args), nullptr);
        EXPECT_TRUE(isStatus(st)) << "noise-filter control at record " << n << " returned " << st;
        controlsOk_ += (st == TRLX_SOK) ? 1u : 0u;
        UInt32 argsSize = 0u;
        UInt32 statusSize = 0u;
        recordSizes(cmd, &argsSize, &statusSize);
        // NULL counts as unusable here, unlike in the general control step: these three commands
        // need their record, so address 0 has to be refused as well.
        if (!usable(args, argsSize)) {
            EXPECT_EQ(st, TRLX_EBADARGS) << "noise-filter control 0x" << std::hex << cmd << " with its record at 0x"
                                         << args << " at record " << std::dec << n;
        }
    }

    /* Create arguments a device driver accepts (sometimes mutated). */
    UInt32 deviceCreateArgs(UInt32 drvId)
    {
        // Builds the record by driver. Every id that is not named below, including unknown and
        // random ones, gets a video decoder record.
        if (drvId == JORV_DRVID_DCTRL) {
            return dctrlCreateArgs();
        }
        if (drvId == JORV_DRVID_M2M_NSF) {
            return nsfCreateArgs();
        }
        if (drvId == JORV_DRVID_M2M_DEI) {
            return deiCreateArgs();
        }
        if (drvId == JORV_DRVID_M2M_SC) {
            return scCreateArgs();
        }
        if (drvId == JORV_DRVID_CAPTURE) {
            return captCreateArgs();
        }
        if (drvId == JORV_DRVID_GRPX_DISPLAY) {
            auto *a = reinterpret_cast<Jorv_GrpxCreateParams *>(take(sizeof(Jorv_GrpxCreateParams)));
            if (a == nullptr) {
                return 0u;
            }
            a->memType = rng_.pct(80) ? 0u : smallWord();
            a->drvMode = rng_.pct(80) ? rng_.below(2u) : smallWord();
            a->periodicCallbackEnable = rng_.below(3u);
            return sim::host::addrOf(a);
        }
        if (drvId == JORV_DRVID_DISPLAY) {
            auto *a = reinterpret_cast<Jorv_DispCreateParams *>(take(sizeof(Jorv_DispCreateParams)));
            if (a == nullptr) {
                return 0u;
            }
            a->memType = rng_.pct(80) ? 0u : smallWord();
            a->periodicCallbackEnable = rng_.below(3u);
            return sim::host::addrOf(a);
        }
        if (drvId == JORV_DRVID_SII9022A) {
            auto *a = reinterpret_cast<Jorv_VideoEncoderCreateParams *>(take(sizeof(Jorv_VideoEncoderCreateParams)));
            if (a == nullptr) {
                return 0u;
            }
            // 80 percent name the board's real bus and, separately, 80 percent the real address,
            // so about 64 percent can reach the device model; the others test a missing device or
            // bus.
            a->deviceI2cInstId = rng_.pct(80) ? sim::BOARD_I2C_BUS : rng_.below(6u);
            a->deviceI2cAddr = rng_.pct(80) ? sim::HdmiTxModel::DEFAULT_ADDRESS : smallWord();
            a->syncMode = rng_.below(3u);
            a->inpClk = smallWord();
            a->hdmiHotPlugGpioIntrLine = smallWord();
            a->clkEdge = rng_.below(3u);
            return sim::host::addrOf(a);
        }
        auto *a = reinterpret_cast<Jorv_VideoDecoderCreateParams *>(take(sizeof(Jorv_VideoDecoderCreateParams)));
        if (a == nullptr) {
            return 0u;
        }
        // The address has to be the one the board's model answers at, or the create fails on the
        // bus before it gets to the later fields.
        const UInt32 addr = drvId == JORV_DRVID_QUADEC    ? 0x58u
                            : drvId == JORV_DRVID_DIGITOR ? sim::DigitorModel::DEFAULT_ADDRESS
                                                          : sim::HdmiRxModel::DEFAULT_ADDRESS;
        a->deviceI2cInstId = rng_.pct(80) ? sim::BOARD_I2C_BUS : rng_.pick({0u, 1u, 3u, 4u, 0xFFFFFFFFu});
        a->numDevicesAtPort = rng_.pct(70) ? 1u : rng_.pick({0u, 2u, 3u, 0xFFFFFFFFu});
        a->deviceI2cAddr[0] = rng_.pct(80) ? addr : smallWord();
        a->deviceI2cAddr[1] = rng_.pct(50) ? 0x5Au : smallWord();
        return sim::host::addrOf(a);
    }

    /* Display controller create arguments: each of the nine pointers NULL,
     * a record in host memory, or a hostile address; the CSC records' own
     * coefficient pointers likewise. */
    UInt32 dctrlCreateArgs()
    {
        auto *a = reinterpret_cast<Jorv_DcCreateConfig *>(take(sizeof(Jorv_DcCreateConfig)));
        if (a == nullptr) {
            return 0u;
        }
        // Draws one nested record: 40 percent NULL, 40 percent arena memory with random contents,
        // 20 percent whatever randomArgs gives, which may be a boundary or hostile address.
        auto nested = [this](UInt32 size) -> Ptr {
            const UInt32 r = rng_.below(100u);
            if (r < 40u) {
                return nullptr;
            }
            if (r < 80u) {
                UInt8 *p = take(size);
                if (p != nullptr) {
                    // Steps in whole words, so with a size that is no multiple of 4 the last bytes
                    // stay zero and nothing is written behind the block.
                    for (UInt32 i = 0; i + 4u <= size; i += 4u) {
                        *reinterpret_cast<UInt32 *>(p + i) = rng_.pct(50) ? smallWord() : rndWord();
                    }
                }
                return p;
            }
            return Jorv_addrToPtr(randomArgs());
        };
        a->vcompConfig = static_cast<Jorv_DcVcompConfig *>(nested(sizeof(Jorv_DcVcompConfig) + 2u));
        a->edeConfig = nested(16u);
        a->cigMainConfig = static_cast<Jorv_DcCigMainConfig *>(nested(sizeof(Jorv_DcCigMainConfig)));
        a->cigPipConfig = static_cast<Jorv_DcCigPipConfig *>(nested(sizeof(Jorv_DcCigPipConfig)));
        a->cprocConfig = nested(16u);
        a->compConfig = static_cast<Jorv_DcCompConfig *>(nested(sizeof(Jorv_DcCompConfig) + 2u));
        Jorv_CscConfig **csc[3] = {&a->sdCscConfig, &a->hdcompCscConfig, &a->vcompCscConfig};
        for (Jorv_CscConfig **c : csc) {
            *c = static_cast<Jorv_CscConfig *>(nested(sizeof(Jorv_CscConfig)));
            // The record was filled with random words, so mode and coeff are set again here: a
            // mode from 0 to 9 and a coefficient pointer of a known kind. A record in unusable
            // memory is left as it is.
            if ((*c != nullptr) && usable(sim::host::addrOf(*c), sizeof(Jorv_CscConfig))) {
                (*c)->mode = rng_.below(10u);
                (*c)->coeff = static_cast<Jorv_CscCoeff *>(nested(sizeof(Jorv_CscCoeff)));
            }
        }
        return sim::host::addrOf(a);
    }

    /* ---------------------------------------------------- records */
    /* Aligned host memory the test itself may write. */
    static bool usable(UInt32 addr, UInt32 size) { return (addr & 3u) == 0u && sim::host::owns(addr, size); }

    // Copies bytes because the address may be misaligned: callers check that host memory owns it,
    // not that it lies on a word boundary.
    static UInt32 hostWord(UInt32 addr)
    {
        UInt32 v;
        memcpy(&v, Jorv_addrToPtr(addr), sizeof(v));
        return v;
    }

    JORV_PSrvCommandStruc *newRecord()
    {
        auto *rec = reinterpret_cast<JORV_PSrvCommandStruc *>(take(sizeof(JORV_PSrvCommandStruc)));
        if (rec != nullptr) {
            rec->returnValue = kPending;
        }
        return rec;
    }

    /* One hostile record: its address (maybe not a record at all). */
    UInt32 makeRecord(UInt32 *firstCode)
    {
        *firstCode = 0u;
        // The firmware is then told of a record that does not exist; firstCode stays 0 and
        // anyEvent treats it like a command for a channel.
        if (rng_.pct(5)) {
            return hostileAddr(sizeof(JORV_PSrvCommandStruc));
        }
        JORV_PSrvCommandStruc *rec;
        if (rng_.pct(5)) { /* cut by the end of host memory */
            // Starts one to eight words before the end. Whether the record is whole is worked out
            // below from its real size.
            rec = reinterpret_cast<JORV_PSrvCommandStruc *>(tail_ + kTailBytes - 4u * (1u + rng_.below(8u)));
        } else {
            rec = newRecord();
        }
        if (rec == nullptr) {
            return 0u;
        }
        const bool cut = !sim::host::owns(sim::host::addrOf(rec), sizeof(*rec));
        const UInt32 types[] = {JORV_TRLX_CMDTYPE_SIMPLEX, JORV_TRLX_CMDTYPE_SIMPLEX, JORV_TRLX_CMDTYPE_COMPOSITE,
                                JORV_TRLX_CMDTYPE_COMPOSITE, 0u, JORV_TRLX_CMDTYPEMAX, 0xFFFFFFFFu};
        const UInt32 cmdType = rng_.pct(90) ? rng_.pick(types) : rndWord();
        // A cut record is sent without being written: the firmware has to refuse it for its
        // extent, whatever the earlier boundary records left in those words.
        if (cut) {
            return sim::host::addrOf(rec);
        }
        rec->cmdType = cmdType;
        // How many commands run before the task gives way; 0, a few and the signed and unsigned
        // limits, where a counter compared the wrong way would loop or yield at once.
        rec->yieldAfterNCmds = rng_.pick({0u, 1u, 2u, 3u, 7u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu});
        rec->tandrlProcId = rndWord();
        rec->tandrlNtyNo = rndWord();
        rec->reserved = rndWord();
        // A simplex record always gets its block. Half of the others get one too, so the firmware
        // is tested to follow the field the type names and not the one that is filled.
        if (rng_.pct(50) || cmdType == JORV_TRLX_CMDTYPE_SIMPLEX) {
            const UInt32 blk = rng_.pct(90) ? makeBlock() : hostileAddr(16u);
            rec->simplexCmdArg = Jorv_addrToPtr(blk);
            // The code is read back from the block so that the record can be sent to a fitting
            // event; a block outside host memory is not read.
            if (sim::host::owns(blk, 4u)) {
                *firstCode = hostWord(blk) & JORV_PSRV_CMD_CODE_MASK;
            }
        }
        // One in five simplex records carries a command array as well. If it does, firstCode then
        // comes from the array's first block.
        if (cmdType != JORV_TRLX_CMDTYPE_SIMPLEX || rng_.pct(20)) {
            makeComposite(rec, firstCode);
        }
        return sim::host::addrOf(rec);
    }

    void makeComposite(JORV_PSrvCommandStruc *rec, UInt32 *firstCode)
    {
        // Mostly 0 to 7 blocks; 1022 and 1023 fill the array up to the limit around which the
        // counts below are chosen.
        const UInt32 blocks = rng_.pct(80) ? rng_.below(8u) : rng_.pick({0u, 63u, 1022u, 1023u});
        const UInt32 counts[] = {blocks, blocks, blocks + 1u, blocks - 1u, 1023u, 1024u, 0x40000000u, 0xFFFFFFFFu};
        // Three of ten counts disagree or nearly disagree with the array. With no blocks, blocks -
        // 1 is 0xFFFFFFFF, and 0x40000000 entries of 4 bytes make a size of 0 in 32 bits.
        rec->noOfCommands = rng_.pct(70) ? blocks : rng_.pick(counts);
        if (rng_.pct(8)) {
            rec->compositeCmdArgs = static_cast<Ptr *>(Jorv_addrToPtr(hostileAddr(4u * (blocks + 1u))));
            return;
        }
        UInt32 *arr;
        if (rng_.pct(8) && blocks < kTailBytes / 4u) { /* the array runs into the end of host memory */
            // Three blocks need four words with the closing NULL. With shift 0 that NULL is the
            // last word of host memory; with shift 1 the entries themselves end there and the NULL
            // would lie outside.
            arr = reinterpret_cast<UInt32 *>(tail_ + kTailBytes - 4u * (blocks + 1u) + 4u * rng_.below(2u));
        } else {
            arr = reinterpret_cast<UInt32 *>(take(4u * (blocks + 1u)));
        }
        if (arr == nullptr) {
            return;
        }
        const bool inArena = reinterpret_cast<UInt8 *>(arr) >= arena_ && reinterpret_cast<UInt8 *>(arr) < arena_ + kArenaBytes;
        for (UInt32 i = 0; i < blocks; i++) {
            /* Long arrays are mostly NULL entries: they test the walk, not the drivers. */
            const bool fill = blocks < 16u || rng_.pct(2);
            arr[i] = fill ? (rng_.pct(85) ? makeBlock() : hostileAddr(16u)) : 0u;
            if (i == 0u && sim::host::owns(arr[0], 4u)) {
                *firstCode = hostWord(arr[0]) & JORV_PSRV_CMD_CODE_MASK;
            }
        }
        // The closing entry is written only where it lies in host memory. In one of ten arrays
        // another block stands there instead, so the walk has to end by the count and not by a
        // NULL.
        if (inArena || sim::host::owns(sim::host::addrOf(&arr[blocks]), 4u)) {
            arr[blocks] = rng_.pct(90) ? 0u : makeBlock();
        }
        rec->compositeCmdArgs = reinterpret_cast<Ptr *>(arr);
    }

    /* ---------------------------------------------------- checks */
    void checkAfter(const JORV_PSrvCommandStruc *rec, UInt32 n)
    {
        if (rec != nullptr) {
            EXPECT_TRUE(rec->returnValue == kPending || isStatus(rec->returnValue))
                << "record " << n << " returnValue " << rec->returnValue;
        }
        // Covers the blocks of the whole burst, so with several records each call looks at all of
        // them again.
        for (const Placed &p : placed_) {
            if (p.isCreate) {
                const UInt32 h = *p.word;
                // Untouched, refused or the exact start of a channel object; any other value would
                // be a firmware address that is no handle.
                EXPECT_TRUE(h == kPendingHandle || h == 0u || isChannelObjectAddr(h))
                    << "record " << n << " create handle 0x" << std::hex << h;
            } else {
                const Int32 v = static_cast<Int32>(*p.word);
                EXPECT_TRUE(v == kPending || isStatus(v)) << "record " << n << " block returnValue " << v;
                if (p.mustRefuse) {
                    // An untouched word is accepted since the block may not have been reached: the
                    // record may have gone to an unused event or been refused as a whole.
                    EXPECT_TRUE(v == kPending || v == TRLX_EBADARGS)
                        << "record " << n << ": control records outside host memory, returnValue " << v;
                }
            }
        }
        EXPECT_TRUE(intact(guardLo_, kGuardLoBytes)) << "write below the arena after record " << n;
        EXPECT_TRUE(intact(gOutsideHost, sizeof(gOutsideHost))) << "write outside host memory after record " << n;
        /* Diagnosis of a write the end-of-boot check found: the guard above
         * the arena after every record (slow). */
        if (getenv("FUZZ_GUARD_EVERY_RECORD") != nullptr) {
            // Compares the whole upper guard, most of the remaining host memory, which is why it
            // is off unless the variable is set.
            EXPECT_TRUE(intact(guardHi_, guardHiBytes_)) << "write above the arena after record " << n;
        }
    }

    /* Remembers the channels creates in this record opened. */
    void noteCreates()
    {
        // Has to run before placed_ is cleared. It moves channels that hostile creates opened into
        // chans_, so that they are used, closed and counted like the honest ones.
        for (const Placed &p : placed_) {
            if (!p.isCreate) {
                continue;
            }
            const UInt32 h = *p.word;
            if (h != 0u && h != kPendingHandle && isChannelObjectAddr(h)) {
                opened_++;
                // Steps back from the handle word to the start of its block, to read the event
                // number and driver id the create ended with.
                const auto *b = reinterpret_cast<const JORV_PSrvTrlxCreateParams *>(
                    reinterpret_cast<const UInt8 *>(p.word) - offsetof(JORV_PSrvTrlxCreateParams, trlxHandle));
                chans_.push_back({Jorv_addrToPtr(h), b->tandrlNtyNo, b->drvId, true, 0u});
            }
        }
    }

    /* ------------------------------------------------ the honest host */
    /* A simplex record over one block on eventId; runs until its status
     * word changes. */
    bool runOne(UInt32 eventId, UInt32 *block, UInt32 *word, UInt32 pendingValue)
    {
        JORV_PSrvCommandStruc *rec = newRecord();
        if (rec == nullptr) {
            return false;
        }
        rec->cmdType = JORV_TRLX_CMDTYPE_SIMPLEX;
        rec->simplexCmdArg = block;
        *word = pendingValue;
        // Set for every block sent, so callers must read it directly after runOne and before the
        // next command.
        notSent_ = false;
        if (sim::host::sendEvent(eventId, sim::host::addrOf(rec)) != 0) {
            /* The channel's event is gone: a hostile delete closed it. */
            notSent_ = true;
            return false;
        }
        // Read through a volatile pointer because the firmware changes the word while the
        // simulation runs. The answer is false if the bound is reached, and then the block may
        // still be in use.
        return sim::runUntil([word, pendingValue] { return *reinterpret_cast<volatile UInt32 *>(word) != pendingValue; },
                             kTickBound);
    }

    void checkVersion(UInt32 n)
    {
        // The control task has to answer this whatever came before, so a task stuck or damaged by
        // a hostile record is noticed within a few records and not at the end of the boot.
        auto *v = reinterpret_cast<JORV_PSrvGetStatusVerCmdParams *>(take(sizeof(JORV_PSrvGetStatusVerCmdParams)));
        if (v == nullptr) {
            return;
        }
        v->command = JORV_TRLX_GET_FIRMWARE_VERSION;
        v->status = 0x5157A705u;
        const bool done = runOne(JORV_PSRV_CTRL_EVENT, reinterpret_cast<UInt32 *>(v),
                                 reinterpret_cast<UInt32 *>(&v->returnValue), static_cast<UInt32>(kPending));
        EXPECT_TRUE(done) << "no version answer after record " << n << "\n" << sim::blockedReport();
        EXPECT_EQ(v->returnValue, TRLX_SOK) << "after record " << n;
        EXPECT_EQ(v->version, TRLX_VERSION_NUMBER) << "after record " << n;
        // The query fills in the version and the return value and has to leave this field as the
        // host wrote it.
        EXPECT_EQ(v->status, 0x5157A705u);
    }

    /* Opens a channel on a generic task; returns NULL when it did not. */
    TRLX_Handle honestCreate(UInt32 drvId, UInt32 task, bool callbacks, UInt32 *event, bool *done)
    {
        // The order matters here: the instance, then the create arguments and the callbacks are
        // drawn, the block is sent, and the event number is read only after runOne, when the
        // firmware has filled it in.
        auto *b = reinterpret_cast<JORV_PSrvTrlxCreateParams *>(take(sizeof(JORV_PSrvTrlxCreateParams)));
        auto *st = reinterpret_cast<Int32 *>(take(statusBytes(drvId)));
        *done = false;
        if (b == nullptr || st == nullptr) {
            return nullptr;
        }
        b->command = JORV_TRLX_CREATE;
        b->hostTaskInstance = task;
        b->drvId = drvId;
        // Other drivers get instance 0 unless one of the cases below replaces it. The scaler,
        // deinterlacer, capture and graphics drivers also get numbers out of range now and then.
        b->instanceId = (drvId == JORV_DRVID_M2M_SC) ? (rng_.pct(95) ? rng_.below(JORV_M2M_SC_INST_MAX) : rndWord()) : 0u;
        b->createStatusArgs = st;
        if (drvId == JORV_DRVID_M2M_DEI) {
            b->instanceId = rng_.pct(95) ? rng_.below(6u) : rndWord();
        }
        if (drvId == JORV_DRVID_CAPTURE) {
            b->instanceId = rng_.pct(85) ? rng_.below(JORV_CAPT_INST_MAX) : rng_.pick({JORV_CAPT_GLOBAL_HANDLE, 4u, rndWord()});
        }
        if (drvId == JORV_DRVID_GRPX_DISPLAY) {
            b->instanceId = rng_.pct(90) ? rng_.below(3u) : rndWord();
        }
        bool cut = false;
        if (drvId != JORV_DRVID_PLATFORM) {
            // The platform driver takes no create record. For the others one create in ten has a
            // record that runs over the end of host memory.
            if (rng_.pct(10)) { /* the create record cut by the end of host memory */
                /* Shorter than the driver's record (the noise filter's and the
                 * scaler's and the graphics driver's are three words, the
                 * deinterlacer's five, the display driver's two). */
                const UInt32 words = ((drvId == JORV_DRVID_M2M_NSF) || (drvId == JORV_DRVID_M2M_SC) ||
                                      (drvId == JORV_DRVID_GRPX_DISPLAY))
                                         ? 1u + rng_.below(2u)
                                     : (drvId == JORV_DRVID_M2M_DEI) ? 1u + rng_.below(4u)
                                     : (drvId == JORV_DRVID_DISPLAY) ? 1u
                                                                     : 1u + rng_.below(5u);
                auto *w = reinterpret_cast<UInt32 *>(tail_ + kTailBytes - 4u * words);
                w[0] = sim::BOARD_I2C_BUS;
                b->createArgs = w;
                cut = true;
            } else {
                b->createArgs = Jorv_addrToPtr(deviceCreateArgs(drvId));
            }
        }
        // The callback records are zeroed host memory without a function address; their presence
        // is what the firmware checks and uses.
        if (callbacks) {
            b->cbParams = reinterpret_cast<TRLX_CbParams *>(take(sizeof(TRLX_CbParams)));
            b->ioReqCb = take(sizeof(JORV_PSrvCallback));
            b->errCb = take(sizeof(JORV_PSrvErrorCallback));
        }
        *done = runOne(JORV_PSRV_CTRL_EVENT, reinterpret_cast<UInt32 *>(b), reinterpret_cast<UInt32 *>(&b->trlxHandle),
                       kPendingHandle);
        *event = b->tandrlNtyNo;
        // Holds for any instance number drawn above: the cut record has to give a NULL handle and
        // TRLX_EBADARGS in the status word.
        if (cut) {
            EXPECT_EQ(b->trlxHandle, nullptr) << "a create record cut by the end of host memory was accepted";
            EXPECT_EQ(*st, TRLX_EBADARGS) << "create of driver 0x" << std::hex << drvId;
        }
        // A create that did not end gives NULL too, so the marker value does not get out as a
        // handle; done tells the two apart.
        return *done ? b->trlxHandle : nullptr;
    }

    Int32 honestControl(Chan &c, UInt32 cmd, Ptr args, Ptr status)
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxControlParams *>(take(sizeof(JORV_PSrvTrlxControlParams)));
        if (b == nullptr) {
            return kPending;
        }
        // args and status go into the block unchecked, since the callers pass hostile addresses on
        // purpose and compare the answer with the record sizes.
        b->command = JORV_TRLX_CONTROL;
        b->trlxHandle = c.handle;
        b->cmd = cmd;
        b->cmdArgs = args;
        b->cmdStatusArgs = status;
        const bool done = runOne(c.event, reinterpret_cast<UInt32 *>(b), reinterpret_cast<UInt32 *>(&b->returnValue),
                                 static_cast<UInt32>(kPending));
        if (notSent_) {
            c.open = false;
            return TRLX_EBADARGS;
        }
        return done ? b->returnValue : kPending;
    }

    // The firmware's answer decides about c.open; callers look at that field and not at the status
    // to learn whether the channel can be forgotten.
    Int32 honestDelete(Chan &c)
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxDeleteParams *>(take(sizeof(JORV_PSrvTrlxDeleteParams)));
        if (b == nullptr) {
            return kPending;
        }
        b->command = JORV_TRLX_DELETE;
        b->trlxHandle = c.handle;
        const bool done = runOne(c.event, reinterpret_cast<UInt32 *>(b), reinterpret_cast<UInt32 *>(&b->returnValue),
                                 static_cast<UInt32>(kPending));
        /* A delete the driver refuses (requests outstanding, fields held, a
         * running stream) leaves the channel open; one with a bad handle
         * (a hostile delete closed it first) finds nothing open. */
        if (notSent_ || (done && ((b->returnValue == TRLX_SOK) || (b->returnValue == TRLX_EBADARGS)))) {
            c.open = false;
        }
        if (notSent_) {
            return TRLX_EBADARGS;
        }
        return done ? b->returnValue : kPending;
    }

    /* Collects, stops and collects again what a deinterlacer channel holds,
     * so that its delete can close it. */
    void deiQuiesce(Chan &c)
    {
        /* A request still in the hardware keeps its fields until it ends. */
        (void)sim::runUntilQuiet(kTickBound);
        // The first round takes back what has finished, the stop then releases the fields the
        // driver still holds, and the second round collects those. Twelve collections are the
        // limit for a round, so it ends even if requests keep coming back.
        for (UInt32 round = 0; round < 2u; round++) {
            for (UInt32 k = 0; k < 12u; k++) {
                auto *back = reinterpret_cast<TRLX_ProcessList *>(take(sizeof(TRLX_ProcessList)));
                if ((back == nullptr) ||
                    (TRLX_SOK != honestFrames(c, JORV_TRLX_GET_PROCESSED_FRAMES, sim::host::addrOf(back), 0u))) {
                    break;
                }
            }
            if (round == 0u) {
                (void)honestControl(c, TRLX_CMD_STOP, nullptr, nullptr);
            }
        }
    }

    std::vector<UInt32> devices() const
    {
        // Drivers present without a board come first. The display, scaler and noise filter work on
        // the simulated chip alone, whereas the encoder and decoder drivers need the I2C devices
        // of the selected board.
        std::vector<UInt32> d{JORV_DRVID_PLATFORM, JORV_DRVID_DCTRL, JORV_DRVID_M2M_NSF, JORV_DRVID_M2M_SC,
                              JORV_DRVID_DISPLAY};
        if (GetParam().withBoard) {
            switch (GetParam().board) {
            case sim::Board::Vs:
                d.push_back(JORV_DRVID_QUADEC);
                d.push_back(JORV_DRVID_SII9022A);
                break;
            // Covers the other boards of the suite, which all get the same three devices.
            default:
                d.push_back(JORV_DRVID_DIGITOR);
                d.push_back(JORV_DRVID_SII9135);
                d.push_back(JORV_DRVID_SII9022A);
                break;
            }
        }
        return d;
    }

    /* A valid step: open a channel, drive it, or close it. */
    void validStep(UInt32 n)
    {
        validStepOthers(n);
        /* Only while the arena is less than half used: the other drivers'
         * honest steps need their records. */
        if ((used_ < kArenaBytes / 2u) && deiRng_.pct(30)) {
            withDeiRng([&] { deiStep(n); });
        }
        // Exchanges generator, arena and fill level together: take and all builders use arena_ and
        // used_, so everything captStep builds lands in the capture arena. The exchange is undone
        // in reverse order right after the step; a return in between would leave the wrong arena
        // in place.
        if ((captUsed_ < kArenaBytes - 64u * 1024u) && captRng_.pct(25)) {
            std::swap(rng_, captRng_);
            std::swap(arena_, captArena_);
            std::swap(used_, captUsed_);
            captStep(n);
            std::swap(used_, captUsed_);
            std::swap(arena_, captArena_);
            std::swap(rng_, captRng_);
        }
        if ((used_ < kArenaBytes / 2u) && grpxRng_.pct(25)) {
            std::swap(rng_, grpxRng_);
            grpxStep(n);
            std::swap(rng_, grpxRng_);
        }
    }

    /* Capture create arguments: stream layouts a host would ask for, with
     * sub-frame streams (the callback a host address the firmware never
     * calls), out-of-range codes and counts, and the optional records NULL,
     * in host memory or hostile. */
    UInt32 captCreateArgs()
    {
        auto *a = reinterpret_cast<Jorv_CaptCreateParams *>(take(sizeof(Jorv_CaptCreateParams)));
        if (a == nullptr) {
            return 0u;
        }
        // Mode 0 is drawn three times in nine, the values up to 4 once each, and 7 and 8 lie
        // beyond the others.
        const UInt32 modes[] = {0u, 0u, 0u, 1u, 2u, 3u, 4u, 7u, 8u};
        a->videoCaptureMode = rng_.pct(95) ? rng_.pick(modes) : rndWord();
        a->videoIfMode = rng_.pct(80) ? JORV_CAPT_VIDEO_IF_MODE_8BIT : rng_.below(4u);
        const UInt32 inFmts[] = {TRLX_DF_YUV422P, TRLX_DF_YUV422P, TRLX_DF_RGB24_888, TRLX_DF_YUV444I};
        a->inDataFormat = rng_.pct(95) ? rng_.pick(inFmts) : rndWord();
        a->periodicCallbackEnable = rng_.below(2u);
        // Channel and stream counts are 1 in most cases. 17 channels and 5 streams are one more
        // than the largest good value in each list, and 0 is the other limit.
        a->numCh = rng_.pct(70) ? 1u : rng_.pick({2u, 4u, 8u, 16u, 0u, 17u});
        a->numStream = rng_.pct(70) ? 1u : rng_.pick({2u, 3u, 4u, 0u, 5u});
        const UInt32 outFmts[] = {TRLX_DF_YUV422I_YUYV, TRLX_DF_YUV422SP_UV, TRLX_DF_YUV420SP_UV, TRLX_DF_RGB24_888,
                                  TRLX_DF_RAW_VBI, TRLX_DF_YUV422I_UYVY};
        const UInt32 heights[] = {JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED, JORV_CAPT_MAX_OUT_HEIGHT_288_LINES,
                                  JORV_CAPT_MAX_OUT_HEIGHT_576_LINES, JORV_CAPT_MAX_OUT_HEIGHT_720_LINES,
                                  JORV_CAPT_MAX_OUT_HEIGHT_1080_LINES, 3u, 9u};
        // All stream entries are filled whatever numStream says, so a count that is too large does
        // not simply find zeroes.
        for (Jorv_CaptOutInfo &o : a->outStreamInfo) {
            o.dataFormat = rng_.pick(outFmts);
            o.memType = rng_.pct(80) ? 0u : rng_.below(3u);
            for (UInt32 &pitch : o.pitch) {
                // A multiple of 16 from 16 to 128 bytes, or a random word.
                pitch = rng_.pct(80) ? 16u * (1u + rng_.below(8u)) : rndWord();
            }
            o.maxOutHeight = rng_.pct(90) ? rng_.pick(heights) : rndWord();
            o.scEnable = rng_.pct(85) ? 0u : rng_.below(3u);
            o.subFrameModeEnable = rng_.pct(50) ? 1u : rng_.below(3u);
            o.numLinesInSubFrame = rng_.pct(70) ? 8u * rng_.below(80u) : rndWord();
            o.subFrameCb = reinterpret_cast<TRLX_SubFrameCbFxn>(
                Jorv_addrToPtr(rng_.pct(80) ? rng_.pick({0x1000u, 0x8F000000u, 0x48100000u}) : 0u));
        }
        // Asks the scaler to halve 720 x 480 to 360 x 240; the cropping covers the whole input,
        // and only the output size and the nested records vary.
        a->scParams.inWidth = 720u;
        a->scParams.inHeight = 480u;
        a->scParams.inCropCfg = {0u, 0u, 720u, 480u};
        a->scParams.outWidth = rng_.pct(70) ? 360u : rndWord();
        a->scParams.outHeight = rng_.pct(70) ? 240u : smallWord();
        a->scParams.scConfig =
            rng_.pct(60) ? nullptr : reinterpret_cast<Jorv_ScConfig *>(Jorv_addrToPtr(addrFor(sizeof(Jorv_ScConfig), 50)));
        a->scParams.scCoeffConfig = rng_.pct(70) ? nullptr
                                                 : reinterpret_cast<Jorv_CaptScCoeffParams *>(
                                                       Jorv_addrToPtr(addrFor(sizeof(Jorv_CaptScCoeffParams), 50)));
        a->vipParserPortConfig = rng_.pct(70) ? nullptr
                                              : reinterpret_cast<Jorv_VipPortConfig *>(
                                                    Jorv_addrToPtr(addrFor(sizeof(Jorv_VipPortConfig), 60)));
        for (auto &row : a->channelNumMap) {
            for (UInt32 &c : row) {
                c = rng_.pct(95) ? rng_.below(JORV_CAPT_CHANNEL_NUM_MAX) : rndWord();
            }
        }
        a->inScanFormat = rng_.pct(95) ? rng_.below(2u) : rndWord();
        return sim::host::addrOf(a);
    }

    /* A capture frame list: frames whose planes, run-time and sub-frame
     * records lie in host memory or not, for the channels the instances map. */
    UInt32 captFrameList()
    {
        auto *l = reinterpret_cast<TRLX_FrameList *>(take(sizeof(TRLX_FrameList)));
        if (l == nullptr) {
            return 0u;
        }
        // The count may exceed the four frames built below. Entries behind them are NULL because
        // the list came zeroed from the arena.
        l->numFrames = rng_.pct(80) ? 1u + rng_.below(4u) : rng_.pick({0u, 64u, 65u, 0xFFFFFFFFu});
        for (UInt32 i = 0; i < 4u; i++) {
            auto *f = reinterpret_cast<TRLX_Frame *>(take(sizeof(TRLX_Frame)));
            if (f == nullptr) {
                return 0u;
            }
            f->channelNum = rng_.pct(90) ? rng_.below(JORV_CAPT_CHANNEL_NUM_MAX) : rndWord();
            for (UInt32 p = 0; p < 2u; p++) {
                f->addr[0][p] = Jorv_addrToPtr(rng_.pct(80) ? addrFor(4096u, 80) : rndWord());
                // Both fields use the same buffer: the data is not compared, and the arena is
                // spared.
                f->addr[1][p] = f->addr[0][p];
            }
            f->perFrameCfg = rng_.pct(30) ? nullptr : Jorv_addrToPtr(addrFor(sizeof(Jorv_CaptRtParams), 80));
            f->subFrameInfo = rng_.pct(30) ? nullptr
                                           : reinterpret_cast<TRLX_SubFrameInfo *>(
                                                 Jorv_addrToPtr(addrFor(sizeof(TRLX_SubFrameInfo), 80)));
            l->frames[i] = rng_.pct(90) ? f : reinterpret_cast<TRLX_Frame *>(Jorv_addrToPtr(hostileAddr(60u)));
        }
        return sim::host::addrOf(l);
    }

    /* Opens a capture instance (sub-frame streams among them), drives one
     * with the family's commands and frame lists, or closes one. Instances
     * are never started here: the capture list clock, once started, runs
     * until the next boot and every later record would run to the tick
     * bound. */
    void captStep(UInt32 n)
    {
        // 30 percent open an instance, 15 percent delete one, 20 percent queue or dequeue frames
        // and 35 percent send a control.
        const UInt32 r = rng_.below(100u);
        if (r < 30u || captChans_.empty()) {
            UInt32 event = 0u;
            bool done = false;
            TRLX_Handle h = honestCreate(JORV_DRVID_CAPTURE, 1u + rng_.below(4u), rng_.pct(50), &event, &done);
            EXPECT_TRUE(done) << "create of capture did not end at record " << n << "\n" << sim::blockedReport();
            if (h != nullptr) {
                opened_++;
                EXPECT_TRUE(isChannelObjectAddr(Jorv_ptrToAddr(h)));
                captChans_.push_back({h, event, JORV_DRVID_CAPTURE, true, 0u});
            }
            return;
        }
        const UInt32 i = rng_.below(static_cast<UInt32>(captChans_.size()));
        Chan &c = captChans_[i];
        if (r < 45u) {
            const Int32 st = honestDelete(c);
            EXPECT_TRUE(isStatus(st) || (st == kPending)) << "capture delete at record " << n << " returned " << st;
            // An unanswered delete also removes the entry, as it is unknown whether the channel
            // still exists and further commands would wait in vain.
            if (!c.open || (st == kPending)) {
                captChans_.erase(captChans_.begin() + i);
            }
            return;
        }
        if (r < 65u) {
            auto *b = reinterpret_cast<JORV_PSrvTrlxDequeueParams *>(take(sizeof(JORV_PSrvTrlxDequeueParams)));
            const UInt32 list = rng_.pct(90) ? captFrameList() : hostileAddr(sizeof(TRLX_FrameList));
            if (b == nullptr) {
                return;
            }
            const bool isQueue = rng_.pct(60);
            // Queue and dequeue share one block structure; the timeout is 0 so that a dequeue with
            // nothing ready returns at once.
            b->command = isQueue ? JORV_TRLX_QUEUE : JORV_TRLX_DEQUEUE;
            b->trlxHandle = c.handle;
            b->frameList = reinterpret_cast<TRLX_FrameList *>(Jorv_addrToPtr(list));
            b->streamId = rng_.pct(80) ? rng_.pick({0u, 0u, 1u, JORV_CAPT_STREAM_ID_ANY}) : rndWord();
            b->timeout = 0u;
            const bool done = runOne(c.event, reinterpret_cast<UInt32 *>(b), reinterpret_cast<UInt32 *>(&b->returnValue),
                                     static_cast<UInt32>(kPending));
            if (notSent_) { /* a hostile delete closed the channel */
                captChans_.erase(captChans_.begin() + i);
                return;
            }
            EXPECT_TRUE(done) << "capture frames did not end at record " << n << "\n" << sim::blockedReport();
            EXPECT_TRUE(!done || isStatus(b->returnValue)) << "capture frames at record " << n;
            return;
        }
        const UInt32 codes[] = {TRLX_CMD_STOP, JORV_CAPT_CMD_SET_SC_PARAMS, JORV_CAPT_CMD_SET_FRAME_SKIP,
                                JORV_CAPT_CMD_GET_CH_STATUS, JORV_CAPT_CMD_RESET_VIP0, JORV_CAPT_CMD_RESET_VIP1,
                                JORV_CAPT_CMD_PRINT_ADV_STATISTICS, JORV_CAPT_CMD_CHECK_OVERFLOW,
                                JORV_CAPT_CMD_RESET_AND_RESTART, JORV_CAPT_CMD_FLUSH, JORV_CAPT_CMD_SET_DROP_DATA_BUF,
                                JORV_CAPT_CMD_RESET_VIP_PORT, JORV_CAPT_CMD_SET_STORAGE_FMT, 0x1002000Cu,
                                JORV_CAPT_CMD_RETURN_ERR_FRAMES, JORV_CAPT_CMD_ONE_CB_PER_FRAME,
                                JORV_CAPT_CMD_SET_VIP_CROP_CFG, JORV_CAPT_CMD_GET_VIP_CROP_CFG, 0x10020011u,
                                TRLX_CMD_SET_FORMAT};
        const UInt32 cmd = rng_.pick(codes);
        UInt32 args = 0u;
        UInt32 status = 0u;
        // These two take a plain value and not a record, so the argument is a number, an address
        // or a random word, and each has to be accepted or refused without being followed.
        if ((cmd == JORV_CAPT_CMD_PRINT_ADV_STATISTICS) || (cmd == JORV_CAPT_CMD_SET_DROP_DATA_BUF)) {
            args = rng_.pct(50) ? rng_.below(20000u) : (rng_.pct(50) ? addrFor(64u, 70) : rndWord());
        } else if (cmd == JORV_CAPT_CMD_SET_SC_PARAMS) {
            auto *p = reinterpret_cast<Jorv_CaptScParams *>(take(sizeof(Jorv_CaptScParams)));
            if (p != nullptr) {
                p->inWidth = 720u;
                p->inHeight = 480u;
                p->inCropCfg = {0u, 0u, 720u, 480u};
                p->outWidth = rng_.pct(70) ? 360u : rndWord();
                p->outHeight = rng_.pct(70) ? 240u : rndWord();
                p->scConfig = rng_.pct(50) ? nullptr
                                           : reinterpret_cast<Jorv_ScConfig *>(
                                                 Jorv_addrToPtr(addrFor(sizeof(Jorv_ScConfig), 50)));
                // A random word, which rndWord keeps out of host memory, so the coefficients
                // always lie outside and must not be read.
                p->scCoeffConfig = reinterpret_cast<Jorv_CaptScCoeffParams *>(Jorv_addrToPtr(rndWord()));
                args = rng_.pct(90) ? sim::host::addrOf(p) : hostileAddr(sizeof(*p));
            }
        } else {
            args = rng_.pct(20) ? 0u : (rng_.pct(70) ? wellFormedArgs() : randomArgs());
            status = rng_.pct(20) ? 0u : addrFor(sizeof(TRLX_FrameList), 85);
        }
        const Int32 st = honestControl(c, cmd, Jorv_addrToPtr(args), Jorv_addrToPtr(status));
        // The event was gone; the entry is removed and the status, set by honestControl and not by
        // the driver, is not judged.
        if (!c.open) {
            captChans_.erase(captChans_.begin() + i);
            return;
        }
        EXPECT_TRUE(isStatus(st)) << "capture control 0x" << std::hex << cmd << std::dec << " at record " << n
                                  << " returned " << st << "\n" << sim::blockedReport();
        controlsOk_ += (st == TRLX_SOK) ? 1u : 0u;
    }

    void validStepOthers(UInt32 n)
    {
        const UInt32 r = rng_.below(100u);
        std::vector<Chan *> open;
        // Collects pointers into chans_. They are valid only until the vector grows, so the branch
        // that opens channels must return without using them again.
        for (Chan &c : chans_) {
            if (c.open) {
                open.push_back(&c);
            }
        }
        // 35 percent open a channel, 20 percent delete one and the rest drive one; with nothing
        // open the step always opens.
        if (r < 35u || open.empty()) {
            const std::vector<UInt32> d = devices();
            const UInt32 drvId = d[rng_.below(static_cast<UInt32>(d.size()))];
            UInt32 event = 0u;
            bool done = false;
            // A display create gets far only when a path to an encoder is connected, so most of
            // them are preceded by a controller that sets one up.
            if (drvId == JORV_DRVID_DISPLAY && rng_.pct(60)) {
                connectBp0ToHdmi();
            }
            TRLX_Handle h = honestCreate(drvId, 1u + rng_.below(4u), rng_.pct(50), &event, &done);
            EXPECT_TRUE(done) << "create of driver " << drvId << " did not end at record " << n << "\n"
                              << sim::blockedReport();
            if (h != nullptr) {
                opened_++;
                EXPECT_TRUE(isChannelObjectAddr(Jorv_ptrToAddr(h)));
                chans_.push_back({h, event, drvId, true, 0u});
            }
            return;
        }
        Chan &c = *open[rng_.below(static_cast<UInt32>(open.size()))];
        // The entry is kept after a delete with open cleared, so that anyHandle can offer the
        // stale handle to hostile blocks.
        if (r < 55u) {
            if (c.drvId == JORV_DRVID_M2M_NSF && rng_.pct(80)) {
                nsfCollectAll(c, n);
            }
            /* Refused while requests are outstanding: the channel stays open. */
            const Int32 st = honestDelete(c);
            EXPECT_TRUE(isStatus(st)) << "delete at record " << n << " returned " << st;
            return;
        }
        if (c.drvId == JORV_DRVID_M2M_NSF) {
            nsfStep(c, n);
            return;
        }
        Int32 st;
        UInt32 cmd;
        UInt32 args;
        UInt32 status = 0u;
        if (c.drvId == JORV_DRVID_PLATFORM) {
            /* Sometimes the rate record is cut by the end of host memory. */
            auto *clk = rng_.pct(15) ? reinterpret_cast<Jorv_SystemVPllClk *>(tail_ + kTailBytes - 4u)
                                     : reinterpret_cast<Jorv_SystemVPllClk *>(take(sizeof(Jorv_SystemVPllClk)));
            if (clk == nullptr) {
                return;
            }
            // The first word fits even when the record is cut to its last 4 bytes; the clock word
            // below would lie outside host memory and is written only for a whole record.
            clk->outputVenc = rng_.pct(85) ? rng_.below(4u) : rndWord();
            if (usable(sim::host::addrOf(clk), sizeof(*clk))) {
                // Plausible pixel clocks and limits. 4294968 is the smallest number that times
                // 1000 no longer fits 32 bits: the product 4,294,968,000 wraps to 704.
                const UInt32 rates[] = {54000u, 74250u, 148500u, 27000u, 25175u, 0u, 1u, 0xFFFFFFFFu, 4294968u};
                clk->outputClk = rng_.pct(70) ? rng_.pick(rates) : rng_.below(400000u);
            }
            const UInt32 cmds[] = {JORV_PLATFORM_CMD_SET_VIDEO_PLL, JORV_PLATFORM_CMD_GET_VIDEO_PLL,
                                   JORV_PLATFORM_CMD_GET_PLATFORM_ID};
            cmd = rng_.pick(cmds);
            args = sim::host::addrOf(clk);
        } else if (c.drvId == JORV_DRVID_DCTRL && rng_.pct(80)) {
            cmd = dctrlControlCode();
            args = dctrlRecord();
        } else if (c.drvId == JORV_DRVID_DISPLAY && rng_.pct(80)) {
            // Half of these steps queue or dequeue frames and end there, because displayFrames
            // checks its own answer.
            if (rng_.pct(50)) {
                displayFrames(c, n);
                return;
            }
            const UInt32 cmds[] = {TRLX_CMD_SET_FORMAT, TRLX_CMD_GET_FORMAT, TRLX_CMD_START, TRLX_CMD_STOP,
                                   JORV_CMD_CREATE_LAYOUT, JORV_CMD_DELETE_LAYOUT, JORV_CMD_SELECT_LAYOUT,
                                   JORV_CMD_DELETE_ALL_LAYOUTS, JORV_DISP_CMD_GET_STATUS,
                                   JORV_DISP_CMD_SET_DEI_DISP_PARAMS};
            cmd = rng_.pick(cmds);
            args = displayRecord(cmd);
            status = rng_.pct(70) ? addrFor(sizeof(Jorv_LayoutId), 90) : randomArgs();
        } else {
            // The remaining drivers, and one in five controller and display steps, get a code of
            // any family; most of these have to be refused as unknown.
            cmd = anyControlCode();
            args = rng_.pct(50) ? wellFormedArgs() : randomArgs();
            status = rng_.pct(50) ? addrFor(64u, 95) : randomArgs();
        }
        st = honestControl(c, cmd, Jorv_addrToPtr(args), Jorv_addrToPtr(status));
        EXPECT_TRUE(isStatus(st)) << "control at record " << n << " returned " << st << "\n" << sim::blockedReport();
        controlsOk_ += (st == TRLX_SOK) ? 1u : 0u;
        UInt32 argsSize = 0u;
        UInt32 statusSize = 0u;
        recordSizes(cmd, &argsSize, &statusSize);
        // NULL records and by-value arguments are exempt. For anything else that is cut or
        // misaligned the answer must be TRLX_EBADARGS, even if the driver does not know the
        // command.
        if ((args != 0u && argsSize != 0u && !usable(args, argsSize)) || (status != 0u && !usable(status, statusSize))) {
            EXPECT_EQ(st, TRLX_EBADARGS) << "control 0x" << std::hex << cmd << " with records outside host memory ("
                                         << args << ", " << status << ") at record " << std::dec << n;
        }
    }

    /* A display controller channel that connects bypass path 0 to HDMI, so
     * that display creates reach their deep paths. */
    void connectBp0ToHdmi()
    {
        UInt32 event = 0u;
        bool done = false;
        TRLX_Handle h = honestCreate(JORV_DRVID_DCTRL, 1u, false, &event, &done);
        if (h == nullptr) {
            return;
        }
        // The channel stays open and enters the list first, so it is closed at the end of the boot
        // even if the configuration below is refused.
        chans_.push_back({h, event, JORV_DRVID_DCTRL, true, 0u});
        auto *cfg = reinterpret_cast<Jorv_DcConfig *>(take(sizeof(Jorv_DcConfig)));
        if (cfg == nullptr) {
            return;
        }
        memset(cfg, 0, sizeof(*cfg));
        cfg->useCase = JORV_DC_USERSETTINGS;
        // Each pair is the start and end node of one connection. The three are appended in turn,
        // which leaves numEdges at 3.
        const UInt32 edges[][2] = {{5u, 1u}, {1u, 14u}, {17u, 22u}};
        for (const auto &e : edges) {
            cfg->edgeInfo[cfg->numEdges++] = {e[0], e[1]};
        }
        cfg->vencInfo.numVencs = 1u;
        cfg->vencInfo.modeInfo[0].vencId = JORV_DC_VENC_HDMI;
        cfg->vencInfo.modeInfo[0].mInfo.standard = TRLX_STD_1080P_60;
        (void)honestControl(chans_.back(), JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr);
    }

    /* A display command's record: mostly well formed, with hostile nested
     * pointers (window formats, deinterlacer configurations). */
    UInt32 displayRecord(UInt32 cmd)
    {
        if (rng_.pct(15)) {
            return randomArgs();
        }
        // Every display command gets a block as large as Jorv_DeiDispParams, so the casts below to
        // smaller records stay inside it.
        auto *w = reinterpret_cast<UInt32 *>(take(sizeof(Jorv_DeiDispParams)));
        if (w == nullptr) {
            return 0u;
        }
        for (UInt32 i = 0; i < sizeof(Jorv_DeiDispParams) / 4u; i++) {
            w[i] = rng_.pct(70) ? smallWord() : rndWord();
        }
        if (cmd == TRLX_CMD_SET_FORMAT || cmd == JORV_DISP_CMD_SET_DEI_DISP_PARAMS) {
            auto *f = reinterpret_cast<TRLX_Format *>(w);
            // Good sizes are multiples of 16 from 16 to 1920 and multiples of 4 from 4 to 1080, so
            // that most formats fit a 1080-line mode.
            f->width = rng_.pct(60) ? 16u * (1u + rng_.below(120u)) : rndWord();
            f->height = rng_.pct(60) ? 4u * (1u + rng_.below(270u)) : rndWord();
            f->dataFormat = rng_.below(12u);
            f->scanFormat = rng_.below(3u);
        } else if (cmd == JORV_CMD_CREATE_LAYOUT) {
            auto *m = reinterpret_cast<Jorv_MultiWinParams *>(w);
            // One to eight windows, or a random word. The array below is sized by the count while
            // that is under 16 and has 64 bytes otherwise, so a huge count meets a short array.
            m->numWindows = rng_.pct(70) ? 1u + rng_.below(8u) : rndWord();
            m->winFmt = reinterpret_cast<const Jorv_WinFormat *>(Jorv_addrToPtr(
                rng_.pct(60) ? addrFor(m->numWindows < 16u ? m->numWindows * sizeof(Jorv_WinFormat) : 64u, 80)
                             : randomArgs()));
        } else if (cmd == JORV_CMD_DELETE_LAYOUT || cmd == JORV_CMD_SELECT_LAYOUT) {
            w[0] = rng_.pct(70) ? rng_.below(18u) : rndWord();
        }
        return sim::host::addrOf(w);
    }

    /* Queue or dequeue on a display channel: frame lists with counts,
     * frames and run-time records in and out of host memory. */
    void displayFrames(Chan &c, UInt32 n)
    {
        auto *l = reinterpret_cast<TRLX_FrameList *>(take(sizeof(TRLX_FrameList)));
        auto *b = reinterpret_cast<JORV_PSrvTrlxDequeueParams *>(take(sizeof(JORV_PSrvTrlxDequeueParams)));
        if (l == nullptr || b == nullptr) {
            return;
        }
        const bool isQueue = rng_.pct(65);
        // Four entries are set whatever the count. With 63 to 65 the firmware meets NULL entries
        // after the fourth, or has to refuse the count itself.
        l->numFrames = rng_.pct(70) ? 1u + rng_.below(4u) : rng_.pick({0u, 63u, 64u, 65u, 0xFFFFFFFFu});
        for (UInt32 i = 0; i < 4u; i++) {
            l->frames[i] = reinterpret_cast<TRLX_Frame *>(Jorv_addrToPtr(rng_.pct(85) ? addrFor(sizeof(TRLX_Frame), 90)
                                                                                      : randomArgs()));
        }
        l->perListCfg = nullptr;
        if (rng_.pct(40)) {
            auto *rt = reinterpret_cast<Jorv_DispRtParams *>(take(sizeof(Jorv_DispRtParams)));
            if (rt != nullptr) {
                Ptr *p = reinterpret_cast<Ptr *>(rt);
                // The record is written as five pointers, each NULL or an address that is good in
                // 70 percent of the draws. The layout number behind one of them is then set to 0
                // to 17 if the test may write there.
                for (UInt32 i = 0; i < 5u; i++) {
                    p[i] = rng_.pct(50) ? nullptr : Jorv_addrToPtr(addrFor(16u, 70));
                }
                if (rt->layoutId != nullptr && usable(sim::host::addrOf(rt->layoutId), 4u)) {
                    rt->layoutId->layoutId = rng_.below(18u);
                }
            }
            l->perListCfg = rng_.pct(85) ? static_cast<Ptr>(rt) : Jorv_addrToPtr(randomArgs());
        }
        b->command = isQueue ? JORV_TRLX_QUEUE : JORV_TRLX_DEQUEUE;
        b->trlxHandle = c.handle;
        b->frameList = l;
        const bool done = runOne(c.event, reinterpret_cast<UInt32 *>(b), reinterpret_cast<UInt32 *>(&b->returnValue),
                                 static_cast<UInt32>(kPending));
        if (notSent_) {
            c.open = false;
            return;
        }
        // A command that did not end is tolerated here; one that did must have answered with a
        // defined status.
        EXPECT_TRUE(!done || isStatus(b->returnValue)) << "display frames at record " << n;
    }

    /* ------------------------------------------------ graphics planes */
    /* The graphics steps draw from a generator of their own, so the other
     * drivers' record sequences stay as they were. */
    void grpxStep(UInt32 n)
    {
        // 25 percent open a plane, 8 percent delete one, 27 percent queue or dequeue, 6 percent
        // let time pass and 34 percent send a control.
        const UInt32 r = rng_.below(100u);
        if (r < 25u || grpxChans_.empty()) {
            // Without a connection to a blender the plane's deeper paths are not reached, so 60
            // percent of the creates set one up first; the others test an unconnected plane.
            if (rng_.pct(60)) {
                connectGrpxToHdmi();
            }
            UInt32 event = 0u;
            bool done = false;
            TRLX_Handle h = honestCreate(JORV_DRVID_GRPX_DISPLAY, 1u + rng_.below(4u), rng_.pct(70), &event, &done);
            EXPECT_TRUE(done) << "create of a graphics plane did not end at record " << n << "\n"
                              << sim::blockedReport();
            if (h != nullptr) {
                opened_++;
                EXPECT_TRUE(isChannelObjectAddr(Jorv_ptrToAddr(h)));
                grpxChans_.push_back({h, event, JORV_DRVID_GRPX_DISPLAY, true, 0u});
            }
            return;
        }
        const UInt32 i = rng_.below(static_cast<UInt32>(grpxChans_.size()));
        Chan &c = grpxChans_[i];
        if (r < 33u) {
            const Int32 st = honestDelete(c);
            EXPECT_TRUE(isStatus(st)) << "graphics delete at record " << n << " returned " << st;
            grpxChans_.erase(grpxChans_.begin() + i);
            return;
        }
        if (r < 60u) {
            grpxFrames(c, n);
            return;
        }
        if (r < 66u) {
            // Up to 39 ticks without a command, so that a started plane goes through some of its
            // periods between two steps.
            sim::advance(rng_.below(40u));
            return;
        }
        const UInt32 cmds[] = {TRLX_CMD_SET_FORMAT,      TRLX_CMD_GET_FORMAT,      TRLX_CMD_START,
                               TRLX_CMD_STOP,            JORV_CMD_SET_GRPX_PARAMS, JORV_CMD_SET_GRPX_PARAMS,
                               JORV_CMD_GET_GRPX_PARAMS, JORV_CMD_CREATE_LAYOUT,   JORV_CMD_SELECT_LAYOUT,
                               JORV_CMD_SET_SC_COEFF};
        const UInt32 cmd = rng_.pick(cmds);
        const UInt32 args = grpxRecord(cmd);
        const Int32 st = honestControl(c, cmd, Jorv_addrToPtr(args), nullptr);
        EXPECT_TRUE(isStatus(st)) << "graphics control 0x" << std::hex << cmd << " at record " << std::dec << n
                                  << " returned " << st << "\n" << sim::blockedReport();
        UInt32 argsSize = 0u;
        UInt32 statusSize = 0u;
        recordSizes(cmd, &argsSize, &statusSize);
        if ((args != 0u) && (argsSize != 0u) && !usable(args, argsSize)) {
            EXPECT_EQ(st, TRLX_EBADARGS) << "graphics control 0x" << std::hex << cmd << " with its record at 0x"
                                         << args << " at record " << std::dec << n;
        }
    }

    /* A display controller channel that puts graphics plane 0 into the
     * HDMI blender. */
    void connectGrpxToHdmi()
    {
        UInt32 event = 0u;
        bool done = false;
        TRLX_Handle h = honestCreate(JORV_DRVID_DCTRL, 1u, false, &event, &done);
        if (h == nullptr) {
            return;
        }
        chans_.push_back({h, event, JORV_DRVID_DCTRL, true, 0u});
        auto *cfg = reinterpret_cast<Jorv_DcConfig *>(take(sizeof(Jorv_DcConfig)));
        if (cfg == nullptr) {
            return;
        }
        memset(cfg, 0, sizeof(*cfg));
        cfg->useCase = JORV_DC_USERSETTINGS;
        // Four of five connections lead to node 22, the HDMI blender, the others to node 25;
        // encoder and standard are derived from the node chosen here so that the three agree.
        cfg->edgeInfo[cfg->numEdges++] = {19u, rng_.pct(80) ? 22u : 25u};
        cfg->vencInfo.numVencs = 1u;
        cfg->vencInfo.modeInfo[0].vencId = (22u == cfg->edgeInfo[0].endNode) ? JORV_DC_VENC_HDMI : JORV_DC_VENC_SD;
        cfg->vencInfo.modeInfo[0].mInfo.standard =
            (22u == cfg->edgeInfo[0].endNode) ? TRLX_STD_1080P_60 : TRLX_STD_NTSC;
        (void)honestControl(chans_.back(), JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr);
    }

    /* A scaler record in the arena (sometimes with hostile coefficients),
     * or a hostile address. */
    UInt32 grpxScParams(UInt32 goodPct)
    {
        // NULL in 30 percent of the calls; goodPct applies to what remains, so goodPct 80 gives 56
        // percent records in the arena and 14 percent hostile addresses.
        if (rng_.pct(30)) {
            return 0u;
        }
        if (!rng_.pct(goodPct)) {
            return hostileAddr(sizeof(Jorv_GrpxScParams));
        }
        auto *sc = reinterpret_cast<Jorv_GrpxScParams *>(take(sizeof(Jorv_GrpxScParams)));
        if (sc == nullptr) {
            return 0u;
        }
        sc->inWidth = rng_.pct(70) ? 64u : smallWord();
        sc->inHeight = rng_.pct(70) ? 32u : smallWord();
        // From the input size to just under twice of it: 64 to 127 columns and, below, 32 to 63
        // lines.
        sc->outWidth = rng_.pct(70) ? 64u + rng_.below(64u) : smallWord();
        sc->outHeight = rng_.pct(70) ? 32u + rng_.below(32u) : smallWord();
        sc->horFineOffset = smallWord();
        sc->verFineOffset = smallWord();
        sc->scCoeff = reinterpret_cast<Jorv_GrpxScCoeff *>(
            Jorv_addrToPtr(rng_.pct(60) ? 0u : addrFor(sizeof(Jorv_GrpxScCoeff), 70)));
        return sim::host::addrOf(sc);
    }

    /* Region records: mostly stacked 64 x 32 regions, with hostile values
     * and nested scaler records. */
    UInt32 grpxRegions(UInt32 n)
    {
        auto *g = reinterpret_cast<Jorv_GrpxRtParams *>(take(n * sizeof(Jorv_GrpxRtParams)));
        if (g == nullptr) {
            return 0u;
        }
        for (UInt32 k = 0; k < n; k++) {
            Jorv_GrpxRtParams &p = g[k];
            memset(&p, 0, sizeof(p));
            p.regId = rng_.pct(85) ? k : smallWord();
            p.format = rng_.pct(80) ? static_cast<UInt32>(TRLX_DF_ARGB32_8888) : rng_.below(0x40u);
            // 256 bytes are 64 pixels of 4 bytes, the width set below; the third pitch is a
            // separate value.
            p.pitch[0] = rng_.pct(80) ? 256u : smallWord();
            p.pitch[2] = rng_.pct(80) ? 64u : smallWord();
            p.regParams.regionWidth = rng_.pct(80) ? 64u : smallWord();
            p.regParams.regionHeight = rng_.pct(80) ? 32u : smallWord();
            p.regParams.regionPosX = rng_.pct(80) ? 16u : smallWord();
            p.regParams.regionPosY = rng_.pct(80) ? 40u * k : smallWord();
            // The first and last flags follow the position in the list; with one region both are
            // set.
            p.regParams.firstRegion = (0u == k) ? TRUE : FALSE;
            p.regParams.lastRegion = (k + 1u == n) ? TRUE : FALSE;
            p.regParams.scEnable = rng_.pct(20) ? TRUE : FALSE;
            p.regParams.stencilingEnable = rng_.pct(15) ? TRUE : FALSE;
            p.regParams.blendType = rng_.below(5u);
            p.regParams.transType = rng_.below(5u);
            p.scParams = reinterpret_cast<Jorv_GrpxScParams *>(Jorv_addrToPtr(grpxScParams(80)));
            p.stenPtr = rng_.pct(50) ? nullptr : Jorv_addrToPtr(addrFor(64u, 80));
            p.stenPitch = smallWord();
        }
        return sim::host::addrOf(g);
    }

    /* A graphics command's record. */
    UInt32 grpxRecord(UInt32 cmd)
    {
        if (rng_.pct(10)) {
            return randomArgs();
        }
        if (cmd == JORV_CMD_SET_GRPX_PARAMS || cmd == JORV_CMD_GET_GRPX_PARAMS) {
            auto *l = reinterpret_cast<Jorv_GrpxParamsList *>(take(sizeof(Jorv_GrpxParamsList)));
            if (l == nullptr) {
                return 0u;
            }
            // Counts up to 12 are the good ones; 0, 13 and the largest word lie outside.
            l->numRegions = rng_.pct(80) ? rng_.pick({1u, 1u, 2u, 4u, 12u}) : rng_.pick({0u, 13u, 0xFFFFFFFFu});
            // For a get the driver writes the records, so there is room for the maximum whatever
            // the count says. For a set the array has as many entries as a good count names and a
            // single one for a bad count, so a driver that trusts 13 would read past it.
            const UInt32 room = (cmd == JORV_CMD_GET_GRPX_PARAMS) ? JORV_GRPX_MAX_REGIONS
                                                                  : ((l->numRegions <= 12u) ? l->numRegions : 1u);
            l->gParams = reinterpret_cast<Jorv_GrpxRtParams *>(
                Jorv_addrToPtr(rng_.pct(85) ? grpxRegions((0u == room) ? 1u : room) : hostileAddr(100u)));
            l->scParams = reinterpret_cast<Jorv_GrpxScParams *>(Jorv_addrToPtr(
                (cmd == JORV_CMD_GET_GRPX_PARAMS) ? addrFor(sizeof(Jorv_GrpxScParams), 85) : grpxScParams(80)));
            l->clutPtr = rng_.pct(60) ? nullptr : Jorv_addrToPtr(addrFor(1024u, 80));
            return sim::host::addrOf(l);
        }
        if (cmd == JORV_CMD_CREATE_LAYOUT) {
            auto *m = reinterpret_cast<Jorv_MultiWinParams *>(take(sizeof(Jorv_MultiWinParams)));
            if (m == nullptr) {
                return 0u;
            }
            m->channelNum = 0u;
            m->numWindows = rng_.pct(80) ? rng_.pick({2u, 4u, 12u}) : rng_.pick({0u, 1u, 13u, 0xFFFFFFFFu});
            const UInt32 w = (m->numWindows <= 12u) ? m->numWindows : 1u;
            // At least one window record is requested, because a size of 0 must not reach
            // hostileAddr.
            m->winFmt = reinterpret_cast<const Jorv_WinFormat *>(
                Jorv_addrToPtr(addrFor((0u == w ? 1u : w) * sizeof(Jorv_WinFormat), 80)));
            return sim::host::addrOf(m);
        }
        /* A format within the mode: width and pitch for ARGB32. */
        auto *f = reinterpret_cast<TRLX_Format *>(take(sizeof(TRLX_Format)));
        if (f == nullptr) {
            return 0u;
        }
        memset(f, 0, sizeof(*f));
        // Widths of 16 to 960 pixels and heights of 4 to 400 lines; the pitch below is 4 bytes a
        // pixel and follows whatever width was chosen.
        f->width = rng_.pct(70) ? 16u * (1u + rng_.below(60u)) : smallWord();
        f->height = rng_.pct(70) ? 4u * (1u + rng_.below(100u)) : smallWord();
        f->dataFormat = rng_.pct(70) ? static_cast<UInt32>(TRLX_DF_ARGB32_8888) : rng_.below(0x40u);
        f->pitch[0] = rng_.pct(70) ? 4u * f->width : smallWord();
        f->scanFormat = rng_.below(3u);
        return sim::host::addrOf(f);
    }

    /* Queue or dequeue on a plane: lists whose frames, region records and
     * run-time lists lie sometimes outside host memory. */
    void grpxFrames(Chan &c, UInt32 n)
    {
        auto *l = reinterpret_cast<TRLX_FrameList *>(take(sizeof(TRLX_FrameList)));
        auto *b = reinterpret_cast<JORV_PSrvTrlxDequeueParams *>(take(sizeof(JORV_PSrvTrlxDequeueParams)));
        if (l == nullptr || b == nullptr) {
            return;
        }
        const bool isQueue = rng_.pct(70);
        l->numFrames = rng_.pct(80) ? rng_.pick({1u, 1u, 2u, 4u, 12u}) : rng_.pick({0u, 13u, 64u, 65u, 0xFFFFFFFFu});
        // Limits the filling to twelve frames, also for the counts above that.
        const UInt32 k = (l->numFrames <= 12u) ? l->numFrames : 12u;
        for (UInt32 i = 0; i < k; i++) {
            const UInt32 fa = rng_.pct(90) ? addrFor(sizeof(TRLX_Frame), 95) : randomArgs();
            l->frames[i] = reinterpret_cast<TRLX_Frame *>(Jorv_addrToPtr(fa));
            if (usable(fa, sizeof(TRLX_Frame))) {
                TRLX_Frame *f = l->frames[i];
                memset(f, 0, sizeof(*f));
                // Clearing the low four bits puts nine of ten buffers on the 16-byte grid. Arena
                // blocks lie on 8 bytes, so this may move an address down by 8, which does not
                // matter as the planes only read.
                f->addr[0][0] = Jorv_addrToPtr(addrFor(256u, 90) & ~(rng_.pct(90) ? 15u : 0u));
                f->addr[1][0] = f->addr[0][0];
                // A region record may be attached to any frame; grpxRegions(1) numbers it region
                // 0, so on later frames it usually names another region than the frame's own.
                f->perFrameCfg = rng_.pct(60) ? nullptr : Jorv_addrToPtr(rng_.pct(80) ? grpxRegions(1u)
                                                                                       : hostileAddr(100u));
            }
        }
        l->perListCfg = nullptr;
        if (rng_.pct(40)) {
            auto *rt = reinterpret_cast<Jorv_GrpxRtList *>(take(sizeof(Jorv_GrpxRtList)));
            if (rt != nullptr) {
                rt->clutPtr = rng_.pct(50) ? nullptr : Jorv_addrToPtr(addrFor(1024u, 80));
                rt->scParams = reinterpret_cast<Jorv_GrpxScParams *>(Jorv_addrToPtr(grpxScParams(75)));
            }
            l->perListCfg = rng_.pct(85) ? static_cast<Ptr>(rt) : Jorv_addrToPtr(hostileAddr(8u));
        }
        b->command = isQueue ? JORV_TRLX_QUEUE : JORV_TRLX_DEQUEUE;
        b->trlxHandle = c.handle;
        b->frameList = l;
        const bool done = runOne(c.event, reinterpret_cast<UInt32 *>(b), reinterpret_cast<UInt32 *>(&b->returnValue),
                                 static_cast<UInt32>(kPending));
        if (notSent_) {
            c.open = false;
            return;
        }
        EXPECT_TRUE(!done || isStatus(b->returnValue)) << "graphics frames at record " << n;
    }

    /* End of a boot: every open channel closes, every generic task serves. */
    void closeAndCheckTasks()
    {
        // Graphics planes, deinterlacers and capture close before the channels in chans_, which
        // include the display controllers the planes are connected through.
        for (Chan &c : grpxChans_) {
            const Int32 st = honestDelete(c);
            EXPECT_TRUE(isStatus(st)) << "closing graphics delete returned " << st;
        }
        grpxChans_.clear();
        for (Chan &c : deiChans_) {
            // After the quiesce nothing may be outstanding, so TRLX_EAGAIN from the delete would
            // mean that the driver lost count of a request; this is the one refusal not accepted
            // here.
            deiQuiesce(c);
            const Int32 st = honestDelete(c);
            EXPECT_TRUE(isStatus(st)) << "closing deinterlacer delete returned " << st;
            EXPECT_NE(st, TRLX_EAGAIN) << "a collected and stopped deinterlacer still refuses its delete";
        }
        deiChans_.clear();
        for (Chan &c : captChans_) {
            Int32 st = honestDelete(c);
            if (c.open) {
                /* Refused while it runs: stopped, it closes. */
                (void)honestControl(c, TRLX_CMD_STOP, nullptr, nullptr);
                st = honestDelete(c);
            }
            EXPECT_TRUE(isStatus(st)) << "closing capture delete returned " << st;
        }
        captChans_.clear();
        for (Chan &c : chans_) {
            if (c.open) {
                if (c.drvId == JORV_DRVID_M2M_NSF) {
                    nsfCollectAll(c, 0u);
                }
                const Int32 st = honestDelete(c);
                EXPECT_TRUE(isStatus(st)) << "closing delete returned " << st;
            }
        }
        // The four generic tasks are checked one by one with a create, a control and a delete of
        // the platform driver. A task stuck in a hostile command would not answer, and one channel
        // too many left open would make the create fail.
        for (UInt32 task = 1u; task <= 4u; task++) {
            UInt32 event = 0u;
            bool done = false;
            TRLX_Handle h = honestCreate(JORV_DRVID_PLATFORM, task, true, &event, &done);
            ASSERT_TRUE(done) << "generic task " << task << ": create did not end\n" << sim::blockedReport();
            ASSERT_NE(h, nullptr) << "generic task " << task << " could not open a channel\n"
                                  << sim::systemPrintText();
            Chan c{h, event, JORV_DRVID_PLATFORM, true, 0u};
            // The assertions leave only this method; the test notices them through HasFailure
            // right after the call.
            auto *id = reinterpret_cast<UInt32 *>(take(8u));
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(honestControl(c, JORV_PLATFORM_CMD_GET_PLATFORM_ID, id, nullptr), TRLX_SOK)
                << "generic task " << task << "\n" << sim::blockedReport();
            EXPECT_EQ(honestDelete(c), TRLX_SOK) << "generic task " << task;
        }
        // The upper guard is compared here once a boot because of its size, so a failure tells the
        // boot but not the record.
        EXPECT_TRUE(intact(guardHi_, guardHiBytes_)) << "write above the arena";
        EXPECT_TRUE(intact(guardLo_, kGuardLoBytes)) << "write below the arena";
    }

    sim::HostClient *host_ = nullptr;
    // The value 1 is a placeholder until SetUp puts in the seed of the case.
    Rng rng_{1u};
    // The separate generators keep the sequences apart: a change in one family's steps leaves the
    // records drawn for the others as they were, apart from shared arena space and firmware state.
    Rng deiRng_{0xDE1u};
    Rng captRng_{0xCA97u};
    UInt8 *captArena_ = nullptr;
    UInt32 captUsed_ = 0u;
    std::vector<Chan> captChans_;
    std::vector<Chan> deiChans_;
    Rng grpxRng_{0x62A7u};
    std::vector<Chan> grpxChans_;
    UInt32 *guardLo_ = nullptr;
    UInt32 *guardHi_ = nullptr;
    UInt32 guardHiBytes_ = 0u;
    UInt8 *arena_ = nullptr;
    UInt8 *tail_ = nullptr;
    // Bytes handed out since the boot; together with arena_ it is exchanged for the capture pair
    // while captStep runs.
    UInt32 used_ = 0u;
    // Blocks of the record or burst being sent, cleared before and after it.
    std::vector<Placed> placed_;
    // Channels opened by validStepOthers, by the two connect helpers and by hostile creates.
    // Closed ones stay until the next boot as stale handles.
    std::vector<Chan> chans_;
    // The last block could not be sent because its event does not exist any more; valid only right
    // after runOne.
    bool notSent_ = false;
    /* What the run reached (printed at the end). */
    UInt32 opened_ = 0u;
    // Shows in the summary whether the run reached working commands at all; a sharp drop after a
    // change of the tables means that most steps are refused early.
    UInt32 controlsOk_ = 0u;
    UInt32 nsfProcessed_ = 0u;
    UInt32 deiProcessed_ = 0u;
    UInt32 boots_ = 0u;
    UInt32 deiBuf_ = 0u; /* the deinterlacer's frame buffer in the arena */
    bool deiClean_ = false; /* the deinterlacer create being built is well formed */
};

TEST_P(HostInputFuzz, HostileRecordsNeverHurtTheFirmware)
{
    const UInt32 total = GetParam().records;
    UInt32 n = 0u;
    while (n < total) {
        // A new boot begins with an empty arena and no channels, while the generators and n carry
        // on from the last one.
        bootFirmware();
        boots_++;
        if (HasFatalFailure()) {
            return;
        }
        for (UInt32 k = 0u; k < kRecordsPerBoot && n < total; k++, n++) {
            // Leaves 64 KB for closing the channels and checking the tasks, which take records
            // too. The break comes before the record is sent and counted, so it is sent in the
            // next boot and no number is skipped.
            if (used_ > kArenaBytes - 64u * 1024u) {
                break; /* arena nearly used up: boot again */
            }
            if (rng_.pct(25)) {
                validStep(n);
            } else {
                /* Usually one record; sometimes a burst that overruns a
                 * command queue before the firmware runs. */
                const UInt32 burst = rng_.pct(6) ? 4u + rng_.below(10u) : 1u;
                std::vector<JORV_PSrvCommandStruc *> recs;
                placed_.clear();
                for (UInt32 b = 0u; b < burst; b++) {
                    UInt32 firstCode = 0u;
                    const UInt32 addr = makeRecord(&firstCode);
                    (void)sim::host::sendEvent(anyEvent(firstCode), addr);
                    // Keeps only whole records in the arena for the check of the return value.
                    // Those in the tail may overlap one another, and hostile addresses must not be
                    // read.
                    if (usable(addr, sizeof(JORV_PSrvCommandStruc)) &&
                        reinterpret_cast<UInt8 *>(Jorv_addrToPtr(addr)) >= arena_ &&
                        reinterpret_cast<UInt8 *>(Jorv_addrToPtr(addr)) < arena_ + kArenaBytes) {
                        recs.push_back(static_cast<JORV_PSrvCommandStruc *>(Jorv_addrToPtr(addr)));
                    }
                }
                (void)sim::runUntilQuiet(kTickBound);
                for (JORV_PSrvCommandStruc *r : recs) {
                    checkAfter(r, n);
                }
                // Without a record to look at, the blocks' status words and the guards still have
                // to be checked.
                if (recs.empty()) {
                    checkAfter(nullptr, n);
                }
                noteCreates();
                placed_.clear();
            }
            // Comes after the checks of the record, so a failure there is reported with the right
            // record before the query runs.
            if ((n % kVersionEvery) == 0u) {
                checkVersion(n);
            }
            // Stops at the first failure, since the firmware's state is no longer reliable and
            // later records would only add follow-up failures. The printed record number and seed
            // are what is needed to repeat the run.
            if (HasFailure()) {
                ADD_FAILURE() << "stopped at record " << n << " (seed " << GetParam().seed << ")\n"
                              << sim::systemPrintText().substr(0, 4000);
                return;
            }
        }
        // Runs after a full boot and after one cut short by the arena, so every boot that got this
        // far ends with the close and the check of the tasks.
        closeAndCheckTasks();
        if (HasFailure()) {
            ADD_FAILURE() << "stopped at the end of the boot before record " << n << " (seed " << GetParam().seed
                          << ")";
            return;
        }
    }
    // The counts are printed and not compared with anything; they show how much of the run got
    // past the first checks.
    printf("[ fuzz     ] %u records, %u boots, %u channels opened, %u controls answered 0, "
           "%u noise-filter and %u deinterlacer requests run\n",
           static_cast<unsigned>(n), static_cast<unsigned>(boots_), static_cast<unsigned>(opened_),
           static_cast<unsigned>(controlsOk_), static_cast<unsigned>(nsfProcessed_),
           static_cast<unsigned>(deiProcessed_));
}

// Each case runs as a test of its own with a fresh fixture. The first one has no board and goes
// furthest with 6000 records; together the five send 18000. Another seed must not be 0.
INSTANTIATE_TEST_SUITE_P(
    Hosts, HostInputFuzz,
    ::testing::Values(FuzzCase{"pll_only", false, sim::Board::Empty, 0x1234ABCDu, 6000u},
                      FuzzCase{"board_vc_a", true, sim::Board::VcRevA, 0x0BADF00Du, 5000u},
                      FuzzCase{"board_vs", true, sim::Board::Vs, 0x5EED5EEDu, 3000u},
                      FuzzCase{"board_vc_b", true, sim::Board::VcRevB, 0x44444444u, 2000u},
                      FuzzCase{"board_catalog", true, sim::Board::Catalog, 0x55555555u, 2000u}),
    [](const ::testing::TestParamInfo<FuzzCase> &info) { return std::string(info.param.name); });

} // namespace
