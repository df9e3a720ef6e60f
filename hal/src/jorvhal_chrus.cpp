/*
 * Chroma up-sampler HAL.
 */
#include "hal/src/jorvhal_chrus.h"

#include "common/src/jorv_debug.h"
#include "hal/src/jorvhal_instance.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Used when JorvHal_chrusInit gets NULL. A table passed by the caller must also have
// JORVHAL_CHRUS_MAX_INST entries, since init walks that many.
const JorvHal_ChrusInstParams chrusInstParams[JORVHAL_CHRUS_MAX_INST] = {
    {0u, JORVHAL_CHRUS0_BASE_ADDRESS}, {1u, JORVHAL_CHRUS1_BASE_ADDRESS}, {2u, JORVHAL_CHRUS2_BASE_ADDRESS},
    {3u, JORVHAL_CHRUS3_BASE_ADDRESS}, {4u, JORVHAL_CHRUS4_BASE_ADDRESS}, {5u, JORVHAL_CHRUS5_BASE_ADDRESS},
};

// Turns a signed tap into its 16-bit two's-complement pattern, so -40 becomes 0xFFD8. The explicit
// cast is needed because a negative constant in a braced list for an unsigned member would be a
// narrowing error.
#define T(v) ((UInt16)(Int16)(v))
// Rows follow Jorv_ChrusCoeffType. Set 0 repeats its anchor and interpolated rows for both fields,
// while set 1 has separate rows per field. Each row adds up to 1024, as in 363 + 583 + 177 - 99.
const JorvHal_ChrusCoeff ChrusDefaultCoeff[2] = {
    {{{T(200), T(840), T(24), T(-40)}, {T(-72), T(888), T(232), T(-24)},
      {T(200), T(840), T(24), T(-40)}, {T(-72), T(888), T(232), T(-24)}}},
    {{{T(81), T(981), T(-29), T(-9)}, {T(-75), T(745), T(399), T(-45)},
      {T(363), T(583), T(177), T(-99)}, {T(-49), T(987), T(93), T(-7)}}},
};
#undef T

namespace {

// Static storage starts zeroed, and a zero regOvly is what marks an instance as not yet
// initialised.
ChrusInfo ChrusObj[JORVHAL_CHRUS_MAX_INST];

// Compares the pointer with the address of each object, so a foreign handle is rejected without
// being dereferenced.
Bool validHandle(JorvHal_Handle handle)
{
    for (ChrusInfo &o : ChrusObj) {
        if (handle == static_cast<JorvHal_Handle>(&o)) {
            return TRUE;
        }
    }
    return FALSE;
}
/* The object behind a handle validHandle accepted. */
ChrusInfo *chrusObj(JorvHal_Handle handle) { return static_cast<ChrusInfo *>(handle); }

} // namespace

Int32 JorvHal_chrusInit(const JorvHal_ChrusInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = chrusInstParams;
    }
    for (UInt32 instCnt = 0u; instCnt < JORVHAL_CHRUS_MAX_INST; instCnt++) {
        JORV_assertOr((initParams[instCnt].instId < JORVHAL_CHRUS_MAX_INST), continue);
        // The slot follows the table position, while JorvHal_chrusOpen searches by the stored
        // instId, so the entries may come in a different order.
        ChrusInfo &o = ChrusObj[instCnt];
        o.instId = initParams[instCnt].instId;
        o.regOvly = initParams[instCnt].baseAddress;
        o.openCnt = 0u;
        for (UInt32 i = 0u; i < CHRUS_CONFIGOVLYIDX_MAX; i++) {
            o.regOffset[i] = static_cast<UInt32 *>(Jorv_addrToPtr(o.regOvly + JORVHAL_CHRUS_REG_OFFSET(i)));
        }
        // Besides the size this yields virRegOffset, the place of each register in the overlay,
        // which JorvHal_chrusSetConfig needs later.
        o.configOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.regOffset, CHRUS_CONFIGOVLYIDX_MAX, o.virRegOffset);
    }
    return 0;
}

JorvHal_Handle JorvHal_chrusOpen(UInt32 chrusInst)
{
    for (ChrusInfo &o : ChrusObj) {
        // The regOvly test matters for instance 0: before init each object has instId 0 and would
        // otherwise match.
        if ((o.instId == chrusInst) && (0u != o.regOvly)) {
            return JorvHal_openOnce(&o.openCnt) ? &o : NULL;
        }
    }
    return NULL;
}

Int32 JorvHal_chrusClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    ChrusInfo *o = chrusObj(handle);
    return JorvHal_closeOnce(&o->openCnt);
}

Int32 JorvHal_chrusSetConfig(JorvHal_Handle handle, const JorvHal_ChrusConfig *config, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    ChrusInfo *o = chrusObj(handle);
    const JorvHal_ChrusCoeff *k = config->coeff;
    if (NULL == k) {
        // A scan format other than interlaced gets the progressive set.
        k = &ChrusDefaultCoeff[(JORV_SF_INTERLACED == config->mode) ? 1u : 0u];
    }
    for (UInt32 i = 0u; i < CHRUS_CONFIGOVLYIDX_MAX; i++) {
        // Two registers hold one row, the first with taps 0 and 1, the second with taps 2 and 3.
        // Register 5 gives row 2 and even = 2, so it carries taps 2 and 3 of the FID1 anchor row.
        const UInt16 *row = k->coeff[i / 2u];
        const UInt32 even = 2u * (i % 2u);
        UInt32 v = JorvHal_ChrusOddTap::put(row[even + 1u]) | JorvHal_ChrusEvenTap::put(row[even]);
        // The mode shares register 0 with the first two taps, so it must go into the same word; a
        // separate put would replace the taps.
        if (0u == i) {
            v |= JorvHal_ChrusRegCfgMode::put(config->cfgMode);
        }
        JorvHal_vpdmaPutOvlyReg(configOvlyPtr, o->virRegOffset[i], o->regOvly + JORVHAL_CHRUS_REG_OFFSET(i), v);
    }
    return 0;
}

UInt32 JorvHal_chrusGetConfigOvlySize(JorvHal_Handle handle)
{
    // A bad handle gives size 0, which callers have to treat as failure before allocating.
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    return chrusObj(handle)->configOvlySize;
}

Int32 JorvHal_chrusCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != configOvlyPtr), return TRLX_EBADARGS);
    // Uses the register list that init passed to the size calculation, so the layout agrees with
    // configOvlySize and virRegOffset. The buffer must have at least the size from
    // JorvHal_chrusGetConfigOvlySize.
    return JorvHal_vpdmaCreateRegOverlay(chrusObj(handle)->regOffset, CHRUS_CONFIGOVLYIDX_MAX, configOvlyPtr);
}
