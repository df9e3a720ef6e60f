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

/* The control command's entry, or NULL (one-word checks). */
constexpr const TRLX_CmdRecordSizes *JORV_PSrvCmdRecordSizes(UInt32 cmd)
{
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0U; i < f->numCmds; i++) {
            if (f->cmds[i].cmd == cmd) {
                return &f->cmds[i];
            }
        }
    }
    return NULL;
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

/* A code or driver id listed twice would be checked with whichever entry
 * comes first: the families must not overlap. */
constexpr Bool JORV_PSrvFamiliesAreDisjoint()
{
    for (const TRLX_FamilyRecordSizes *f : JORV_PSRV_FAMILIES) {
        for (UInt32 i = 0U; i < f->numCmds; i++) {
            if (JORV_PSrvCmdRecordSizes(f->cmds[i].cmd) != &f->cmds[i]) {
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
static_assert(JORV_PSrvFamiliesAreDisjoint(), "a command code or driver id is listed by two families");

#endif
