/*
 * What the host can open and drive, for the host-action fuzz target: every
 * driver of every family the proxy lists (JORV_PSRV_FAMILIES: the create
 * records of its drivers and the control commands with their argument and
 * status records, from the family's public header). A new driver family
 * that joins the proxy's list is opened, controlled and mutated by the
 * target with no change here; only a driver whose family declares no
 * create record (one-word create arguments) is named in kOneWordCreates.
 *
 * The order of kDrivers is part of the input format (the seeds name
 * drivers by index): families and their creates are appended, never
 * inserted, and the seeds are written again when it changes.
 */
#ifndef TESTS_FUZZ_HOST_ACTIONS_H
#define TESTS_FUZZ_HOST_ACTIONS_H

#include <array>

#include "jorv_platform.h"
#include "proxyServer/src/jorv_proxyServerFamilies.h"
#include "trlx.h"

namespace host_actions {

/* Op byte of an action (bit 7 set: the firmware does not run before the
 * next action). */
enum : UInt8 {
    kOpRecord = 0,    /* a simplex record: block, event selector */
    kOpComposite = 1, /* a composite record: shape, blocks, [count], event selector */
    kOpNotify = 2,    /* event, payload kind, payload */
    kOpClear = 3,     /* event (0xFF: every pending event) */
    kOpRun = 4,       /* ticks / 10 (0: until quiet) */
    kOpPoke = 5,      /* offset, word: the host rewrites its memory */
    kOpComplete = 6,  /* channel and count: the completing driver reports */
    kOpDei = 7,       /* a deinterlacer step: open, request, collect or stop (see deiAction) */
    kOpStream = 8,    /* a step of a display, graphics, capture, scaler or noise-filter stream */
    kOpRewrite = 9,   /* the host rewrites a field of a list, frame or record it handed over */
    kOpAim = 10       /* a stream whose shape, buffers and counts the input chooses (see aimAction) */
};

/* Block kinds (first byte of a block). */
enum : UInt8 { kBlkCreate = 0, kBlkDelete = 1, kBlkControl = 2, kBlkFrames = 3, kBlkOther = 4 };

using Command = TRLX_CmdRecordSizes;

struct Driver {
    UInt32 drvId;
    UInt32 createArgsSize;   /* bytes the host hands over (at least one word) */
    UInt32 createStatusSize;
    const Command *cmds;     /* the family's control commands */
    UInt32 numCmds;
};

/* Drivers whose family lists no create record. */
struct OneWordCreate {
    UInt32 drvId;
    const TRLX_FamilyRecordSizes *family;
};
inline constexpr OneWordCreate kOneWordCreates[] = {
    {JORV_DRVID_PLATFORM, &JORV_PLATFORM_RECORD_SIZES},
};

constexpr UInt32 countDrivers()
{
    UInt32 n = sizeof(kOneWordCreates) / sizeof(kOneWordCreates[0]);
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        n += f->numCreates;
    }
    return n;
}
inline constexpr UInt32 kNumDrivers = countDrivers();

constexpr std::array<Driver, kNumDrivers> makeDrivers()
{
    std::array<Driver, kNumDrivers> out{};
    UInt32 n = 0;
    for (const OneWordCreate &d : kOneWordCreates) {
        out[n++] = Driver{d.drvId, JORV_PSrvCheckedSize(0U), JORV_PSrvCheckedSize(0U), d.family->cmds,
                          d.family->numCmds};
    }
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0; i < f->numCreates; i++) {
            out[n++] = Driver{f->creates[i].drvId, JORV_PSrvCheckedSize(f->creates[i].createArgsSize),
                              JORV_PSrvCheckedSize(f->creates[i].createStatusSize), f->cmds, f->numCmds};
        }
    }
    return out;
}
inline constexpr std::array<Driver, kNumDrivers> kDrivers = makeDrivers();

/* Index of a driver in kDrivers (kNumDrivers when it is not listed). */
constexpr UInt32 driverIndex(UInt32 drvId)
{
    for (UInt32 i = 0; i < kNumDrivers; i++) {
        if (kDrivers[i].drvId == drvId) {
            return i;
        }
    }
    return kNumDrivers;
}

/* Index of a command among its driver's (numCmds when it has not that one). */
constexpr UInt32 commandIndex(const Driver &d, UInt32 cmd)
{
    for (UInt32 i = 0; i < d.numCmds; i++) {
        if (d.cmds[i].cmd == cmd) {
            return i;
        }
    }
    return d.numCmds;
}

/* The target's own completing driver (the firmware's drivers report no
 * completions yet): driver operands 0xA0 to 0xEF select it; each of its
 * kCompleterCmd controls makes 1 + (argument % 4) completions pending. */
inline constexpr UInt32 kCompleterDrvId = 0x7E1u;
inline constexpr UInt32 kCompleterCmd = 0x7E100u;
inline constexpr UInt8 kCompleterOperand = 0xA0u;
inline constexpr Command kCompleterCmds[] = {{kCompleterCmd, 4u, 4u}};
inline constexpr Driver kCompleterDriver = {kCompleterDrvId, 4u, 4u, kCompleterCmds, 1u};

/* Every command of every family, selected by one byte. */
inline const Command &anyCommand(UInt32 selector)
{
    UInt32 total = 0u;
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        total += f->numCmds;
    }
    UInt32 k = selector % total;
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        if (k < f->numCmds) {
            return f->cmds[k];
        }
        k -= f->numCmds;
    }
    return JORV_PSRV_FAMILIES[0]->cmds[0];
}

/* Called after every boot, before the input plays (NULL: nothing); with
 * snapshots, once per board profile (what it does is in the snapshot). */
void setAfterBoot(void (*fn)());

/* Inputs start from a snapshot of their board's state after boot (on by
 * default; the first input of each board boots and takes it); off: every
 * input boots. */
void setSnapshots(bool on);

/* On: after each input a digest of what the host and the hardware saw
 * (print, events sent, register writes, host memory, time), to compare
 * runs of one input. */
void setDigest(bool on);
UInt64 lastDigest();

} // namespace host_actions

#endif
