/*
 * What the host can open and drive, for the host-action fuzz target: every
 * driver with the create record it reads and the control commands of its
 * family with their argument and status records. A new driver adds its
 * line to kDrivers (and its family's commands); its records are then
 * created, controlled and mutated like every other driver's. The order of
 * kDrivers is part of the input format: append, never insert.
 */
#ifndef TESTS_FUZZ_HOST_ACTIONS_H
#define TESTS_FUZZ_HOST_ACTIONS_H

#include "jorv_platform.h"
#include "jorv_sii9022a.h"
#include "jorv_videoDecoder.h"
#include "jorv_videoEncoder.h"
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
    kOpComplete = 6   /* channel and count: the completing driver reports */
};

/* Block kinds (first byte of a block). */
enum : UInt8 { kBlkCreate = 0, kBlkDelete = 1, kBlkControl = 2, kBlkFrames = 3, kBlkOther = 4 };

struct Command {
    UInt32 cmd;
    UInt32 argsSize;   /* bytes of cmdArgs the driver reads or writes */
    UInt32 statusSize; /* bytes of cmdStatusArgs */
};

struct Driver {
    UInt32 drvId;
    UInt32 createArgsSize;
    UInt32 createStatusSize;
    const Command *cmds;
    UInt32 numCmds;
};

inline constexpr Command kPlatformCmds[] = {
    {JORV_PLATFORM_CMD_SET_VIDEO_PLL, sizeof(Jorv_SystemVPllClk), 4u},
    {JORV_PLATFORM_CMD_GET_VIDEO_PLL, sizeof(Jorv_SystemVPllClk), 4u},
    {JORV_PLATFORM_CMD_GET_PLATFORM_ID, sizeof(UInt32), 4u},
};

inline constexpr Command kVideoDecoderCmds[] = {
    {JORV_VIDDEC_CMD_GET_CHIP_ID, sizeof(Jorv_VideoDecoderChipIdParams), sizeof(Jorv_VideoDecoderChipIdStatus)},
    {JORV_VIDDEC_CMD_RESET, 4u, 4u},
    {JORV_VIDDEC_CMD_SET_VIDEO_MODE, sizeof(Jorv_VideoDecoderVideoModeParams), 4u},
    {JORV_VIDDEC_CMD_GET_VIDEO_STATUS, sizeof(Jorv_VideoDecoderVideoStatusParams), sizeof(Jorv_VideoDecoderVideoStatus)},
    {JORV_VIDDEC_CMD_SET_VIDEO_COLOR, sizeof(Jorv_VideoDecoderColorParams), 4u},
    {JORV_VIDDEC_CMD_REG_WRITE, sizeof(Jorv_VideoDecoderRegRdWrParams), 4u},
    {JORV_VIDDEC_CMD_REG_READ, sizeof(Jorv_VideoDecoderRegRdWrParams), 4u},
    {JORV_QUADEC_CMD_SET_VIDEO_NF, sizeof(Jorv_QuadecVideoNfParams), 4u},
    {JORV_QUADEC_CMD_SET_AUDIO_MODE, sizeof(Jorv_QuadecAudioModeParams), 4u},
};

inline constexpr Command kSii9022aCmds[] = {
    {JORV_VIDENC_CMD_SET_MODE, sizeof(Jorv_SiI9022aModeParams), 4u},
    {JORV_SII9022A_CMD_GET_CHIP_ID, sizeof(Jorv_HdmiChipId), 4u},
    {JORV_SII9022A_CMD_QUERY_HPD, sizeof(Jorv_SiI9022aHpdPrms), 4u},
    {JORV_SII9022A_CMD_SET_PARAMS, sizeof(Jorv_SiI9022aPrms), 4u},
    {JORV_SII9022A_CMD_GET_PARAMS, sizeof(Jorv_SiI9022aPrms), 4u},
};

template <typename T, UInt32 N>
constexpr UInt32 countOf(const T (&)[N])
{
    return N;
}

inline constexpr Driver kDrivers[] = {
    {JORV_DRVID_PLATFORM, 4u, 4u, kPlatformCmds, countOf(kPlatformCmds)},
    {JORV_DRVID_QUADEC, sizeof(Jorv_VideoDecoderCreateParams), sizeof(Jorv_VideoDecoderCreateStatus),
     kVideoDecoderCmds, countOf(kVideoDecoderCmds)},
    {JORV_DRVID_DIGITOR, sizeof(Jorv_VideoDecoderCreateParams), sizeof(Jorv_VideoDecoderCreateStatus),
     kVideoDecoderCmds, countOf(kVideoDecoderCmds)},
    {JORV_DRVID_SII9135, sizeof(Jorv_VideoDecoderCreateParams), sizeof(Jorv_VideoDecoderCreateStatus),
     kVideoDecoderCmds, countOf(kVideoDecoderCmds)},
    {JORV_DRVID_SII9022A, sizeof(Jorv_VideoEncoderCreateParams), sizeof(Jorv_VideoEncoderCreateStatus),
     kSii9022aCmds, countOf(kSii9022aCmds)},
};
inline constexpr UInt32 kNumDrivers = countOf(kDrivers);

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

/* The entry of a command code (NULL when no driver lists it). */
constexpr const Command *commandOf(UInt32 cmd)
{
    for (const Driver &d : kDrivers) {
        for (UInt32 i = 0; i < d.numCmds; i++) {
            if (d.cmds[i].cmd == cmd) {
                return &d.cmds[i];
            }
        }
    }
    return nullptr;
}

/* Every command of every driver, selected by one byte. */
inline const Command &anyCommand(UInt32 selector)
{
    UInt32 total = 0u;
    for (const Driver &d : kDrivers) {
        total += d.numCmds;
    }
    UInt32 k = selector % total;
    for (const Driver &d : kDrivers) {
        if (k < d.numCmds) {
            return d.cmds[k];
        }
        k -= d.numCmds;
    }
    return kDrivers[0].cmds[0];
}

} // namespace host_actions

#endif
