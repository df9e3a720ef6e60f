/*
 * Colour-space converter HAL.
 */
#include "hal/src/jorvhal_csc.h"

#include "common/src/jorv_debug.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Programs six colour-space converters, each with nine multipliers and three offsets packed into
// six registers. Init records addresses and overlay sizes, open finds an instance by its id, and
// setting a configuration picks either the caller's coefficients or a built-in set and sends the
// packed words through the overlay writer. Bypass takes a shorter path that touches only the last
// register. No copy of the configuration is kept, so there is nothing to read back.
const JorvHal_CscInstParams cscInstParams[JORVHAL_CSC_MAX_INST] = {
    {0u, JORVHAL_CSC0_BASE_ADDRESS}, {1u, JORVHAL_CSC1_BASE_ADDRESS}, {2u, JORVHAL_CSC2_BASE_ADDRESS},
    {3u, JORVHAL_CSC3_BASE_ADDRESS}, {4u, JORVHAL_CSC4_BASE_ADDRESS}, {5u, JORVHAL_CSC5_BASE_ADDRESS},
};

// Stores a signed value as a 32-bit two's complement word; without the cast a negative constant
// could not initialise a UInt32 inside braces. S(-176) becomes 0xFFFFFF50, whose low 13 bits are
// 0x1F50. When editing a set, keep its sums: a video Y row adds up to 1024 (306 + 601 + 117), a
// graphics Y row to 879, about 1024 * 219/255, and an RGB-to-YUV chroma row to 0, so that grey
// stays free of colour.
#define S(v) ((UInt32)(Int32)(v))
/* RGB-to-YUV sets take R, G, B in their columns; the rows give Y, Cb, Cr.
 * Video sets map studio-range RGB (Y keeps its range, chroma scaled by
 * 224/219); graphics sets map full-range RGB into studio range (219/255 and
 * 224/255), so their Y offset is 64, the studio black level. */
const Jorv_CscCoeff CscDefaultCoeff[JORV_CSC_MODE_MAX] = {
    /* SDTV video R2Y */
    {{{S(306), S(601), S(117)}, {S(-176), S(-347), S(523)}, {S(523), S(-438), S(-85)}}, {S(0), S(512), S(512)}},
    /* SDTV video Y2R */
    {{{S(1024), S(0), S(1405)}, {S(1024), S(-345), S(-715)}, {S(1024), S(1775), S(-2)}}, {S(-704), S(528), S(-888)}},
    /* SDTV graphics R2Y */
    {{{S(263), S(516), S(100)}, {S(-152), S(-298), S(450)}, {S(450), S(-377), S(-73)}}, {S(64), S(512), S(512)}},
    /* SDTV graphics Y2R */
    {{{S(1192), S(-2), S(1634)}, {S(1192), S(-401), S(-833)}, {S(1192), S(2066), S(-1)}}, {S(-892), S(544), S(-1108)}},
    /* HDTV video R2Y */
    {{{S(218), S(732), S(74)}, {S(-120), S(-404), S(524)}, {S(524), S(-476), S(-48)}}, {S(0), S(512), S(512)}},
    /* HDTV video Y2R */
    {{{S(1024), S(0), S(1577)}, {S(1024), S(-187), S(-469)}, {S(1024), S(1858), S(0)}}, {S(-788), S(328), S(-928)}},
    /* HDTV graphics R2Y */
    {{{S(187), S(629), S(63)}, {S(-103), S(-347), S(450)}, {S(450), S(-409), S(-41)}}, {S(64), S(512), S(512)}},
    /* HDTV graphics Y2R */
    {{{S(1192), S(0), S(1836)}, {S(1192), S(-218), S(-546)}, {S(1192), S(2163), S(0)}}, {S(-992), S(308), S(-1156)}},
};
#undef S

namespace {

Csc_Info CscObj[JORVHAL_CSC_MAX_INST];

// Searches by address, so a foreign pointer is rejected without being dereferenced.
Bool validHandle(JorvHal_Handle handle)
{
    for (Csc_Info &o : CscObj) {
        if (handle == static_cast<JorvHal_Handle>(&o)) {
            return TRUE;
        }
    }
    return FALSE;
}
/* The object behind a handle validHandle accepted. */
Csc_Info *cscObj(JorvHal_Handle handle) { return static_cast<Csc_Info *>(handle); }

// Passes both the slot in the overlay and the register's own address for one index. virtRegOffset
// is meaningful only after init.
void put(const Csc_Info *o, Ptr ovly, UInt32 idx, UInt32 value)
{
    JorvHal_vpdmaPutOvlyReg(ovly, o->virtRegOffset[idx], o->regOvly + JORVHAL_CSC_REG_OFFSET(idx), value);
}

} // namespace

Int32 JorvHal_cscInit(const JorvHal_CscInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = cscInstParams;
    }
    for (UInt32 instCnt = 0u; instCnt < JORVHAL_CSC_MAX_INST; instCnt++) {
        // A bad table entry skips that instance and the rest are still set up. On a first init the
        // skipped one keeps a zero regOvly, so open will not return it.
        JORV_assertOr((initParams[instCnt].instId < JORVHAL_CSC_MAX_INST), continue);
        Csc_Info &o = CscObj[instCnt];
        o.instId = initParams[instCnt].instId;
        o.regOvly = initParams[instCnt].baseAddress;
        o.openCnt = 0u;
        for (UInt32 i = 0u; i < CSC_CONFIG_OVLY_NUM_IDX; i++) {
            o.regOffset[i] = static_cast<UInt32 *>(Jorv_addrToPtr(o.regOvly + JORVHAL_CSC_REG_OFFSET(i)));
        }
        // Needs the pointers filled in by the loop above. The virtual offsets passed here are the
        // ones put uses later.
        o.configOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.regOffset, CSC_CONFIG_OVLY_NUM_IDX, o.virtRegOffset);
    }
    return 0;
}

JorvHal_Handle JorvHal_cscOpen(UInt32 cscInst)
{
    for (Csc_Info &o : CscObj) {
        // Matches on the stored id, not the array position, so a custom table may list instances
        // in another order. The address test is needed because an object not yet set up has instId
        // 0 and would otherwise match a request for 0.
        if ((o.instId == cscInst) && (0u != o.regOvly)) {
            Tarnos_MaskLock lock;
            // Opening again returns the same handle and leaves the count at 1, so a single close
            // ends the use for everyone sharing it.
            if (0u == o.openCnt) {
                o.openCnt = 1u;
            }
            return &o;
        }
    }
    return NULL;
}

Int32 JorvHal_cscClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    Csc_Info *o = cscObj(handle);
    Tarnos_MaskLock lock;
    // Keeps the unsigned count from wrapping below zero.
    if (0u == o->openCnt) {
        return TRLX_EFAIL;
    }
    o->openCnt--;
    return 0;
}

Int32 JorvHal_cscSetConfig(JorvHal_Handle handle, const Jorv_CscConfig *config, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    Csc_Info *o = cscObj(handle);
    // Only CSC05 is sent, with its two offset fields at zero. Leaving bypass therefore takes a
    // full configuration, which rewrites that register.
    if (0u != config->bypass) {
        put(o, configOvlyPtr, CSC_CONFIG_OVLY_CSC05_IDX, JorvHal_Csc05Bypass::put(1u));
        return 0;
    }
    const Jorv_CscCoeff *k = config->coeff;
    // The caller's coefficients take priority, and mode is then not looked at. With
    // JORV_CSC_MODE_NONE and no coefficients the range check below refuses the call, as 0xFFFF is
    // past the end of the table.
    if (NULL == k) {
        if (config->mode >= (UInt32)JORV_CSC_MODE_MAX) {
            JORV_ERRPRINT("EBADARGS: no coefficients for CSC mode %u\n", (unsigned)config->mode);
            return TRLX_EINVALID_PARAMS;
        }
        k = &CscDefaultCoeff[config->mode];
    }
    // Views the matrix as nine consecutive words, row by row: m[3] is the first entry of the
    // second row and m[8] the last of the third.
    const UInt32 *m = &k->mulCoeff[0][0];
    // Multipliers are packed in pairs regardless of rows, so CSC01 holds the end of the first row
    // and the start of the second.
    put(o, configOvlyPtr, CSC_CONFIG_OVLY_CSC00_IDX, JorvHal_CscMulLo::put(m[0]) | JorvHal_CscMulHi::put(m[1]));
    put(o, configOvlyPtr, CSC_CONFIG_OVLY_CSC01_IDX, JorvHal_CscMulLo::put(m[2]) | JorvHal_CscMulHi::put(m[3]));
    put(o, configOvlyPtr, CSC_CONFIG_OVLY_CSC02_IDX, JorvHal_CscMulLo::put(m[4]) | JorvHal_CscMulHi::put(m[5]));
    put(o, configOvlyPtr, CSC_CONFIG_OVLY_CSC03_IDX, JorvHal_CscMulLo::put(m[6]) | JorvHal_CscMulHi::put(m[7]));
    // Nine is odd, so the last multiplier shares its register with the first offset.
    put(o, configOvlyPtr, CSC_CONFIG_OVLY_CSC04_IDX, JorvHal_CscMulLo::put(m[8]) | JorvHal_CscOffHi::put(k->addCoeff[0]));
    // The bypass bit is left out of this word, which is what ends an earlier bypass.
    put(o, configOvlyPtr, CSC_CONFIG_OVLY_CSC05_IDX,
        JorvHal_CscOffLo::put(k->addCoeff[1]) | JorvHal_CscOffHi::put(k->addCoeff[2]));
    return 0;
}

UInt32 JorvHal_cscGetConfigOvlySize(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    return cscObj(handle)->configOvlySize;
}

// Builds an overlay for the six registers in the order used for sizing. The buffer must hold at
// least JorvHal_cscGetConfigOvlySize bytes, a call that returns 0 for a bad handle.
Int32 JorvHal_cscCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != configOvlyPtr), return TRLX_EBADARGS);
    Csc_Info *o = cscObj(handle);
    return JorvHal_vpdmaCreateRegOverlay(o->regOffset, CSC_CONFIG_OVLY_NUM_IDX, configOvlyPtr);
}
