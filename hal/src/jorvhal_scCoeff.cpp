/*
 * Scaler coefficient memories and the choice of scaler types and
 * coefficient sets for a scaling ratio.
 */
#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "hal/src/coeffs/jorvhal_coeffTables.h"
#include "hal/src/jorvhal_scPriv.h"
#include "trlx.h"

// Allocates the scaler coefficient memories, fills the built-in ones from constant tables, and
// turns a scaling ratio into scaler types and set numbers. scCoeffMemInit has to succeed before
// coefficient pointers are requested, because they point straight into these shared memories.
// JorvHal_scGetScFactorConfig picks the types and sets and writes the vertical settings into an
// overlay; its set numbers are what JorvHal_scCreateCoeffOvly takes to find the loads. Once host
// coefficients have been stored for an instance, its built-in requests are answered from the user
// memory instead.
UInt16 *gScVertBilinearCoeffMemPtr = NULL;
UInt16 *gScVertUpScaleCoeffMemPtr = NULL;
UInt16 *gScVertDownScaleCoeffMemPtr = NULL;
UInt16 *gScHorzUpScaleCoeffMemPtr = NULL;
UInt16 *gScHorzDownScaleCoeffMemPtr = NULL;
UInt16 *gUserScCoeff = NULL;

namespace {

constexpr UInt32 kMemAlign = 16u;
constexpr UInt32 kHorzTaps = 7u;
constexpr UInt32 kVertTaps = 5u;

// One entry ties a global pointer to its size and source table, so that allocation, filling and
// release all walk the same list. The entry holds the address of the pointer, since init and
// de-init change the global itself.
struct ScCoeffMem {
    UInt16 **ptr;
    UInt32 size;
    const void *table;   /* NULL: the user memory */
};

/* Allocation order of the memories. */
const ScCoeffMem kMems[] = {
    {&gScVertBilinearCoeffMemPtr, sizeof(ScVertBilinearCoeff), ScVertBilinearCoeff},
    {&gScVertUpScaleCoeffMemPtr, sizeof(ScVertUpScaleCoeff), ScVertUpScaleCoeff},
    {&gScVertDownScaleCoeffMemPtr, sizeof(ScVertDownScaleCoeff), ScVertDownScaleCoeff},
    {&gScHorzUpScaleCoeffMemPtr, sizeof(ScHorzUpScaleCoeff), ScHorzUpScaleCoeff},
    {&gScHorzDownScaleCoeffMemPtr, sizeof(ScHorzDownScaleCoeff), ScHorzDownScaleCoeff},
    {&gUserScCoeff, JORVHAL_SC_USER_COEFF_BYTES, NULL},
};

// Offsets are in bytes while the memories are UInt16 arrays; adding the offset to the UInt16
// pointer directly would move twice as far.
inline Ptr bytesAt(UInt16 *base, UInt32 offset) { return reinterpret_cast<UInt8 *>(base) + offset; }

/* One host row set (taps per phase) into a load slot's half: 32 phases of 8 entries. */
void scCopyUserHalf(UInt16 *dst, const UInt16 *src, UInt32 taps)
{
    // The host rows are packed at taps entries each, the load rows at 8. With 5 taps, phase 1
    // reads from src[5] and writes from dst[8], and dst[13] to dst[15] become 0. src must hold 32
    // * taps values.
    for (UInt32 p = 0u; p < JORVHAL_SC_COEFF_PHASES; p++) {
        for (UInt32 e = 0u; e < JORVHAL_SC_COEFF_ENTRIES; e++) {
            dst[p * JORVHAL_SC_COEFF_ENTRIES + e] = (e < taps) ? src[p * taps + e] : (UInt16)0u;
        }
    }
}

/* Horizontal set for a remaining ratio, kept within the down-scaling sets. */
UInt32 scHorzSet(UInt32 tar, UInt32 src)
{
    // The ratio in sixteenths, rounded down. 720 from 1280 gives 9, hence index 5. src must not be
    // 0; the callers' branches ensure it, since each is reached only with a target below a
    // non-zero shifted source.
    const UInt32 q = (16u * tar) / src;
    if (q < 4u) {
        return 0u;
    }
    return ((q - 4u) < JORVHAL_SC_HORZ_DOWN_NUM_SETS) ? (q - 4u) : (JORVHAL_SC_HORZ_DOWN_NUM_SETS - 1u);
}

} // namespace

Int32 scCoeffMemInit(void)
{
    /* A second initialisation reuses nothing and leaks nothing. */
    scCoeffMemDeInit();
    // Copying waits until every allocation has succeeded. If one fails, the de-init frees those
    // already made and skips the NULL entries, so either all memories exist or none.
    for (const ScCoeffMem &m : kMems) {
        *m.ptr = static_cast<UInt16 *>(JorvUtils_allocDescMem(m.size, kMemAlign));
        if (NULL == *m.ptr) {
            scCoeffMemDeInit();
            return TRLX_EALLOC;
        }
    }
    for (const ScCoeffMem &m : kMems) {
        // The user memory has no table and is left unfilled until the host supplies coefficients.
        if (NULL != m.table) {
            (void)JorvUtils_memcpy(*m.ptr, m.table, m.size);
        }
    }
    return 0;
}

void scCoeffMemDeInit(void)
{
    for (const ScCoeffMem &m : kMems) {
        if (NULL != *m.ptr) {
            (void)JorvUtils_freeDescMem(*m.ptr, m.size);
            *m.ptr = NULL;
        }
    }
}

Int32 JorvHal_scGetScFactorConfig(JorvHal_Handle handle, JorvHal_ScConfig *config,
                                  JorvHal_ScFactorConfig *scFactorConfig, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JORV_assertOr((NULL != scFactorConfig), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    JorvHal_ScFactorConfig *f = scFactorConfig;
    // Bypass returns before the overlay check, so ovlyPtr may be NULL here. The MAX types mark
    // that no scaler type was chosen, and config->vsType stays as it was.
    if (1u == config->bypass) {
        f->hsType = JORV_SC_HST_MAX;
        f->hScalingSet = JORV_SC_US_SET;
        f->vsType = JORV_SC_VST_MAX;
        f->vScalingSet = JORV_SC_US_SET;
        return 0;
    }
    JORV_assertOr((NULL != ovlyPtr), return TRLX_EBADARGS);
    /* Horizontal: the crop width is the source also in non-linear mode. */
    const UInt32 src = config->cropWidth;
    UInt32 tar = config->tarWidth;
    // A strip on each side is taken off the target, so only the middle part sets the ratio: 1920
    // with strips of 240 gives 1440. The check keeps the unsigned subtraction from wrapping or
    // reaching 0.
    if (1u == config->nonLinear) {
        if ((2u * config->stripSize) >= config->tarWidth) {
            JORV_ERRPRINT("Wrong strip size\n");
            return TRLX_EFAIL;
        }
        tar = config->tarWidth - 2u * config->stripSize;
    }
    UInt32 hsType;
    UInt32 hSet;
    // The order matters, as each branch relies on the earlier ones having taken the larger
    // targets. From 1280, a target of 720 stays polyphase with index 5. A target of 400 uses
    // DCM_2X, and the remaining 400 from 640 gives 10 sixteenths, index 6. At exactly 640 or 320
    // nothing remains to scale after the DCM step, so the up-scaling set is used.
    if (tar >= src) {
        hsType = JORV_SC_HST_POLYPHASE;
        hSet = JORV_SC_US_SET;
    } else if (tar > (src >> 1)) {
        hsType = JORV_SC_HST_POLYPHASE;
        hSet = scHorzSet(tar, src);
    } else if (tar == (src >> 1)) {
        hsType = JORV_SC_HST_DCM_2X;
        hSet = JORV_SC_US_SET;
    } else if (tar > (src >> 2)) {
        hsType = JORV_SC_HST_DCM_2X;
        hSet = scHorzSet(tar, src >> 1);
    } else if (tar == (src >> 2)) {
        hsType = JORV_SC_HST_DCM_4X;
        hSet = JORV_SC_US_SET;
    } else if (tar >= (src >> 3)) {
        hsType = JORV_SC_HST_DCM_4X;
        // With src from 4 to 7 the shift by 3 gives 0, but src >> 2 is still 1, so the division
        // holds.
        hSet = scHorzSet(tar, src >> 2);
    } else if ((tar >= (src >> 4)) && (0u != tar)) {
        hsType = JORV_SC_HST_DCM_4X;
        hSet = scHorzSet(tar, src >> 3);
    } else {
        JORV_ERRPRINT("Wrong Horz scaling ratio\n");
        return TRLX_EFAIL;
    }
    /* Vertical. */
    const UInt32 vSrc = config->cropHeight;
    const UInt32 vTar = config->tarHeight;
    UInt32 vsType;
    UInt32 vSet;
    // RAV takes targets below a quarter of the source. Otherwise the index counts from 3
    // sixteenths, not 4 as in the horizontal case: 720 from 1080 gives 10, index 7. Small heights
    // can fall below 3 through the rounded shift, as 1 from 7 gives 2, and then use index 0.
    if (vTar >= vSrc) {
        vsType = JORV_SC_VST_POLYPHASE;
        vSet = JORV_SC_US_SET;
    } else if (vTar < (vSrc >> 2)) {
        vsType = JORV_SC_VST_RAV;
        vSet = JORV_SC_US_SET;
    } else {
        vsType = JORV_SC_VST_POLYPHASE;
        const UInt32 q = (16u * vTar) / vSrc;
        vSet = (q < 3u) ? 0u : (q - 3u);
    }
    // Tested before anything is stored, so a refused ratio leaves the result record,
    // config->vsType and the overlay unchanged by this function.
    if (FALSE == scVertRatioOk(config, (JORV_SC_VST_RAV == vsType) ? 1u : 0u)) {
        JORV_ERRPRINT("Wrong Vert scaling ratio\n");
        return TRLX_EFAIL;
    }
    f->hsType = hsType;
    f->hScalingSet = hSet;
    f->vsType = vsType;
    f->vScalingSet = vSet;
    config->vsType = vsType;

    Sc_VertPhases ph;
    scComputeVertPhases(config, (JORV_SC_VST_RAV == vsType) ? 1u : 0u, &ph);
    UInt32 *sc0 = scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC0_IDX);
    // Only the chosen mode's registers are written, and the SC0 flag is set or cleared explicitly,
    // so a reused overlay does not keep the previous mode. The other mode's words keep their old
    // contents.
    if (0u != ph.rav) {
        *sc0 = JorvHal_ScCfg0VertRav::set(*sc0, 1u);
        UInt32 *sc13 = scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC13_IDX);
        *sc13 = JorvHal_ScCfg13RavFactor::set(*sc13, ph.ravFactor);
        *scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC6_IDX) = ph.ravInit;
    } else {
        *sc0 = JorvHal_ScCfg0VertRav::set(*sc0, 0u);
        *scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC1_IDX) = ph.rowAccInc;
        *scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC2_IDX) = ph.rowAccOffset;
        *scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC3_IDX) = ph.rowAccOffsetB;
    }
    return 0;
}

// Nothing is returned on a bad argument, and the output sizes then keep whatever the caller had in
// them.
void JorvHal_scGetCoeffOvlySize(JorvHal_Handle handle, UInt32 *horzCoeffOvlySize, UInt32 *vertCoeffOvlySize,
                                UInt32 *vertBilinearCoeffOvlySize)
{
    JORV_assertOr((NULL != handle), return);
    JORV_assertOr((0 == scIsValidScalar(handle)), return);
    JORV_assertOr((NULL != horzCoeffOvlySize), return);
    JORV_assertOr((NULL != vertCoeffOvlySize), return);
    Sc_ScalarInfo *obj = scObj(handle);
    *horzCoeffOvlySize = JORVHAL_SC_COEFF_LOAD_BYTES;
    *vertCoeffOvlySize = JORVHAL_SC_COEFF_LOAD_BYTES;
    if (NULL != vertBilinearCoeffOvlySize) {
        *vertBilinearCoeffOvlySize = (1u == obj->isHqScalar) ? JORVHAL_SC_COEFF_LOAD_BYTES : 0u;
    }
}

Int32 JorvHal_scCreateCoeffOvly(JorvHal_Handle handle, const JorvHal_ScCoeffConfig *config, Ptr *horzCoeffMemPtr,
                                Ptr *vertCoeffMemPtr, Ptr *vertBilinearCoeffMemPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JORV_assertOr((NULL != horzCoeffMemPtr), return TRLX_EBADARGS);
    JORV_assertOr((NULL != vertCoeffMemPtr), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    // Host coefficients take precedence over the requested sets; NULL asks for the stored ones
    // without copying again.
    if (NULL != obj->userScCoeff) {
        return JorvHal_scCreateUserCoeffOvly(handle, NULL, horzCoeffMemPtr, vertCoeffMemPtr, vertBilinearCoeffMemPtr);
    }
    /* A set the tables do not hold would point past the memories. */
    const UInt32 h = config->hScalingSet;
    const UInt32 v = config->vScalingSet;
    // JORV_SC_US_SET is a marker for the separate up-scaling memory, not an index into the
    // down-scaling tables, so it is exempt from the range test.
    if (((JORV_SC_US_SET != h) && (h >= JORVHAL_SC_HORZ_DOWN_NUM_SETS)) ||
        ((JORV_SC_US_SET != v) && (v >= JORVHAL_SC_VERT_DOWN_NUM_SETS))) {
        JORV_ERRPRINT("EBADARGS: no coefficient set %u/%u\n", (unsigned)h, (unsigned)v);
        return TRLX_EBADARGS;
    }
    *horzCoeffMemPtr = (JORV_SC_US_SET == h) ? static_cast<Ptr>(gScHorzUpScaleCoeffMemPtr)
                                             : bytesAt(gScHorzDownScaleCoeffMemPtr, JORVHAL_SC_COEFF_SET_BYTES * h);
    *vertCoeffMemPtr = (JORV_SC_US_SET == v) ? static_cast<Ptr>(gScVertUpScaleCoeffMemPtr)
                                             : bytesAt(gScVertDownScaleCoeffMemPtr, JORVHAL_SC_COEFF_SET_BYTES * v);
    if (NULL != vertBilinearCoeffMemPtr) {
        *vertBilinearCoeffMemPtr = (1u == obj->isHqScalar) ? static_cast<Ptr>(gScVertBilinearCoeffMemPtr) : NULL;
    }
    return 0;
}

Int32 JorvHal_scCreateUserCoeffOvly(JorvHal_Handle handle, const Jorv_ScCoeff *coeff, Ptr *horzCoeffMemPtr,
                                    Ptr *vertCoeffMemPtr, Ptr *vertBilinearCoeffMemPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != horzCoeffMemPtr), return TRLX_EBADARGS);
    JORV_assertOr((NULL != vertCoeffMemPtr), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    // The memory exists only between scCoeffMemInit and scCoeffMemDeInit.
    if (NULL == gUserScCoeff) {
        return TRLX_EBADARGS;
    }
    // With NULL the pointers are handed out over whatever was stored last. New coefficients
    // replace those of every instance, as there is one user memory.
    if (NULL != coeff) {
        /* Each load gets its own 1,024-byte slot in the memories' layout
         * (luma then chroma, 32 phases of 8 entries, unused taps 0). */
        UInt16 *hz = static_cast<UInt16 *>(bytesAt(gUserScCoeff, JORVHAL_SC_USER_COEFF_HORZ_OFFSET));
        UInt16 *vt = static_cast<UInt16 *>(bytesAt(gUserScCoeff, JORVHAL_SC_USER_COEFF_VERT_OFFSET));
        UInt16 *bl = static_cast<UInt16 *>(bytesAt(gUserScCoeff, JORVHAL_SC_USER_COEFF_BILINEAR_OFFSET));
        // Counted in UInt16 entries, not bytes: 256 entries are 512 bytes, so luma and chroma
        // together fill one 1,024-byte slot.
        const UInt32 half = JORVHAL_SC_COEFF_PHASES * JORVHAL_SC_COEFF_ENTRIES;
        scCopyUserHalf(hz, coeff->hsLuma, kHorzTaps);
        scCopyUserHalf(hz + half, coeff->hsChroma, kHorzTaps);
        scCopyUserHalf(vt, coeff->vsLuma, kVertTaps);
        scCopyUserHalf(vt + half, coeff->vsChroma, kVertTaps);
        // The bilinear host arrays hold 224 values, 32 phases of 7, so they need the horizontal
        // tap count although they belong to the vertical scaler.
        scCopyUserHalf(bl, coeff->vsBilinearLuma, kHorzTaps);
        scCopyUserHalf(bl + half, coeff->vsBilinearChroma, kHorzTaps);
        // From here on JorvHal_scCreateCoeffOvly gives this instance the user slots.
        obj->userScCoeff = reinterpret_cast<UInt32 *>(gUserScCoeff);
    }
    *horzCoeffMemPtr = bytesAt(gUserScCoeff, JORVHAL_SC_USER_COEFF_HORZ_OFFSET);
    *vertCoeffMemPtr = bytesAt(gUserScCoeff, JORVHAL_SC_USER_COEFF_VERT_OFFSET);
    if (NULL != vertBilinearCoeffMemPtr) {
        *vertBilinearCoeffMemPtr = bytesAt(gUserScCoeff, JORVHAL_SC_USER_COEFF_BILINEAR_OFFSET);
    }
    return 0;
}
