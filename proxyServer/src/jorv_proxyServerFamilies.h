/*
 * The driver families whose host records the proxy checks whole. Each
 * family header declares its own record sizes (TRLX_FamilyRecordSizes); a
 * new family adds its header and one line to the list below, nothing else
 * in the proxy.
 */
#ifndef JORV_PROXYSERVERFAMILIES_H
#define JORV_PROXYSERVERFAMILIES_H

#include "jorv_capture.h"
#include "jorv_dctrl.h"
#include "jorv_m2mDei.h"
#include "jorv_m2mNsf.h"
#include "jorv_m2mSc.h"
#include "jorv_disp.h"
#include "jorv_grpx.h"
#include "jorv_platform.h"
#include "jorv_sii9022a.h"
#include "jorv_videoDecoder.h"
#include "trlx.h"

inline constexpr const TRLX_FamilyRecordSizes *JORV_PSRV_FAMILIES[] = {
    &JORV_PLATFORM_RECORD_SIZES,
    &JORV_VIDEO_DECODER_RECORD_SIZES,
    &JORV_SII9022A_RECORD_SIZES,
    &JORV_DCTRL_RECORD_SIZES,
    &JORV_NSF_RECORD_SIZES,
    &JORV_M2M_DEI_RECORD_SIZES,
    &JORV_M2M_SC_RECORD_SIZES,
    &JORV_DISP_RECORD_SIZES,
    &JORV_CAPTURE_RECORD_SIZES,
    &JORV_GRPX_RECORD_SIZES,
};

/* A record size as checked: at least the one word every record has. */
constexpr UInt32 JORV_PSrvCheckedSize(UInt32 size)
{
    return (size > sizeof(UInt32)) ? size : static_cast<UInt32>(sizeof(UInt32));
}

/* Index of cmd in the family's table, or JORV_PSRV_NOT_LISTED (indexes,
 * not pointers: a compiler may refuse to compare the address of an inline
 * variable with NULL in a constant expression). */
#define JORV_PSRV_NOT_LISTED (0xFFFFFFFFU)

constexpr UInt32 JORV_PSrvFamilyCmd(const TRLX_FamilyRecordSizes *f, UInt32 cmd)
{
    for (UInt32 i = 0U; i < f->numCmds; i++) {
        if (f->cmds[i].cmd == cmd) {
            return i;
        }
    }
    return JORV_PSRV_NOT_LISTED;
}

constexpr Bool JORV_PSrvFamilyCreates(const TRLX_FamilyRecordSizes *f, UInt32 drvId)
{
    for (UInt32 i = 0U; i < f->numCreates; i++) {
        if (f->creates[i].drvId == drvId) {
            return TRUE;
        }
    }
    return FALSE;
}

/* The largest records the families listing cmd give it (an argument record
 * by value only when all of them pass a value); sizes 0 when none does. */
constexpr TRLX_CmdRecordSizes JORV_PSrvMergedCmd(UInt32 cmd)
{
    TRLX_CmdRecordSizes out = {cmd, 0U, 0U};
    Bool listed = FALSE;
    Bool allByValue = TRUE;
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        const UInt32 i = JORV_PSrvFamilyCmd(f, cmd);
        if (JORV_PSRV_NOT_LISTED == i) {
            continue;
        }
        const TRLX_CmdRecordSizes &e = f->cmds[i];
        listed = TRUE;
        if (TRLX_CMD_ARGS_BY_VALUE != e.argsSize) {
            allByValue = FALSE;
            out.argsSize = (e.argsSize > out.argsSize) ? e.argsSize : out.argsSize;
        }
        out.statusSize = (e.statusSize > out.statusSize) ? e.statusSize : out.statusSize;
    }
    if (listed && allByValue) {
        out.argsSize = TRLX_CMD_ARGS_BY_VALUE;
    }
    return out;
}

constexpr UInt32 JORV_PSrvNumListings(UInt32 cmd)
{
    UInt32 n = 0U;
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        n += (JORV_PSRV_NOT_LISTED != JORV_PSrvFamilyCmd(f, cmd)) ? 1U : 0U;
    }
    return n;
}

constexpr UInt32 JORV_PSrvNumCmds()
{
    UInt32 n = 0U;
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        n += f->numCmds;
    }
    return n;
}

/* The codes more than one family lists, each with its merged records: made
 * once, at compile time, so that a lookup stops at its first match. */
struct JORV_PSrvSharedCmds {
    TRLX_CmdRecordSizes cmds[JORV_PSrvNumCmds()];
    UInt32 num;
};

constexpr JORV_PSrvSharedCmds JORV_PSrvMakeSharedCmds()
{
    JORV_PSrvSharedCmds t{};
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0U; i < f->numCmds; i++) {
            const UInt32 cmd = f->cmds[i].cmd;
            Bool known = FALSE;
            for (UInt32 k = 0U; k < t.num; k++) {
                known = (t.cmds[k].cmd == cmd) ? TRUE : known;
            }
            if (!known && (JORV_PSrvNumListings(cmd) > 1U)) {
                t.cmds[t.num++] = JORV_PSrvMergedCmd(cmd);
            }
        }
    }
    return t;
}

inline constexpr JORV_PSrvSharedCmds JORV_PSRV_SHARED_CMDS = JORV_PSrvMakeSharedCmds();

/* The records of control command cmd on a channel of driver drvId. Codes
 * are unique within a family, not across them (two families may give one
 * code two records): the driver's own family's entry counts; a code it does
 * not list (a generic one another family declares) gets the largest records
 * the families that list it give (JORV_PSrvMergedCmd). A code no family
 * lists gets sizes 0 (one-word checks). */
constexpr TRLX_CmdRecordSizes JORV_PSrvCmdRecordSizes(UInt32 drvId, UInt32 cmd)
{
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        if (JORV_PSrvFamilyCreates(f, drvId)) {
            const UInt32 i = JORV_PSrvFamilyCmd(f, cmd);
            if (JORV_PSRV_NOT_LISTED != i) {
                return f->cmds[i];
            }
            break;
        }
    }
    for (UInt32 k = 0U; k < JORV_PSRV_SHARED_CMDS.num; k++) {
        if (JORV_PSRV_SHARED_CMDS.cmds[k].cmd == cmd) {
            return JORV_PSRV_SHARED_CMDS.cmds[k];
        }
    }
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        const UInt32 i = JORV_PSrvFamilyCmd(f, cmd);
        if (JORV_PSRV_NOT_LISTED != i) {
            return f->cmds[i]; /* the only family that lists it */
        }
    }
    return TRLX_CmdRecordSizes{cmd, 0U, 0U};
}

/* The driver's create entry, or NULL (one-word checks). */
constexpr const TRLX_CreateRecordSizes *JORV_PSrvCreateRecordSizes(UInt32 drvId)
{
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0U; i < f->numCreates; i++) {
            if (f->creates[i].drvId == drvId) {
                return &f->creates[i];
            }
        }
    }
    return NULL;
}

/* A code listed twice in one family, or a driver id listed twice, would be
 * checked with whichever entry comes first. */
constexpr Bool JORV_PSrvFamiliesAreUnambiguous()
{
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0U; i < f->numCmds; i++) {
            if (JORV_PSrvFamilyCmd(f, f->cmds[i].cmd) != i) {
                return FALSE;
            }
        }
        for (UInt32 i = 0U; i < f->numCreates; i++) {
            if (JORV_PSrvCreateRecordSizes(f->creates[i].drvId) != &f->creates[i]) {
                return FALSE;
            }
        }
    }
    return TRUE;
}
static_assert(JORV_PSrvFamiliesAreUnambiguous(), "a command code is listed twice by a family, or a driver id twice");

/* The largest records a driver is handed: the proxy's copies are this big. */
constexpr UInt32 JORV_PSrvMaxArgsSize()
{
    UInt32 n = JORV_PSrvCheckedSize(0U);
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0U; i < f->numCmds; i++) {
            const UInt32 a = f->cmds[i].argsSize;
            n = ((TRLX_CMD_ARGS_BY_VALUE != a) && (a > n)) ? a : n;
        }
        for (UInt32 i = 0U; i < f->numCreates; i++) {
            n = (f->creates[i].createArgsSize > n) ? f->creates[i].createArgsSize : n;
        }
    }
    return n;
}

constexpr UInt32 JORV_PSrvMaxStatusSize()
{
    UInt32 n = JORV_PSrvCheckedSize(0U);
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0U; i < f->numCmds; i++) {
            n = (f->cmds[i].statusSize > n) ? f->cmds[i].statusSize : n;
        }
        for (UInt32 i = 0U; i < f->numCreates; i++) {
            n = (f->creates[i].createStatusSize > n) ? f->creates[i].createStatusSize : n;
        }
    }
    return n;
}

#endif
