/*
 * Scaler HAL: instances, configuration and ratio arithmetic.
 */
#include "hal/src/jorvhal_scPriv.h"

#include "common/src/jorv_debug.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Checks scaler configurations, turns their sizes into fixed-point increments and phases, and puts
// the results into an instance's registers or into a VPDMA overlay. JorvHal_scInit fills ScInfo
// from this table, including where each register's word lies in an overlay, and must run before
// JorvHal_scOpen can find an instance. The set calls run scCheckParams before computing, because
// the horizontal arithmetic depends on the limits it enforces. An overlay is first built by
// JorvHal_scCreateConfigOvly, then filled by JorvHal_scSetConfig, and later updated by the
// run-time and advanced calls. JorvHal_scConfigOvlyRuns reports which overlay words that sequence
// wrote.
const JorvHal_ScInstParams scInstParams[JORVHAL_SC_MAX_INST] = {
    {0u, JORVHAL_SC0_BASE_ADDRESS, JORVHAL_VPDMA_CONFIG_DEST_SC1, 0u},
    {1u, JORVHAL_SC1_BASE_ADDRESS, JORVHAL_VPDMA_CONFIG_DEST_SC2, 0u},
    {2u, JORVHAL_SC2_BASE_ADDRESS, JORVHAL_VPDMA_CONFIG_DEST_SC5, 0u},
    {3u, JORVHAL_SC3_BASE_ADDRESS, JORVHAL_VPDMA_CONFIG_DEST_SC3, 0u},
    {4u, JORVHAL_SC4_BASE_ADDRESS, JORVHAL_VPDMA_CONFIG_DEST_SC4, 0u},
};

// JorvHal_scInit writes this without calling scCheckPeaking, so an edit here must itself keep the
// low threshold below the high one.
const Jorv_ScPeakingConfig gScDefaultPeakingCfg = {{0u, 0u, 0u, 252u, 0u, 8u}, 4u, 200u, 16u, 400u, 16u, 4u};
// Written at init only to instances whose isHqScalar is 1.
const Jorv_ScEdgeDetectConfig gScDefaultEdgeDetectCfg = {200u, 6u, 64u, 3u, 64u, 12u, 4u, 4u, 1u};

namespace {

/* Register numbers in overlay order (Sc_ConfigOvlyReg). */
constexpr UInt32 kOvlyRegNum[SC_CONFIG_OVLY_NUM_IDX] = {1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 18u, 24u, 25u, 0u};

/* The horizontal registers of a configuration. */
struct ScHorz {
    // Named after their registers: sc9 is the position increment, sc8 the strip edges, and sc10
    // and sc11 the non-linear terms, which are 0 in linear mode.
    UInt32 sc9, sc8, sc10, sc11;
};

inline UInt32 bit(UInt32 cond) { return (0u != cond) ? 1u : 0u; }
// Two packings exist: this one puts the second value at bit 16, pair12 puts it at bit 12.
// JorvHal_scGetConfig must unpack each register with the packing used to write it.
inline UInt32 pair11(UInt32 lo, UInt32 hiShift16) { return JorvHal_ScSizeLo::put(lo) | JorvHal_ScSizeHi16::put(hiShift16); }
inline UInt32 pair12(UInt32 lo, UInt32 hiShift12) { return JorvHal_ScSizeLo::put(lo) | JorvHal_ScSizeHi12::put(hiShift12); }

/* Pre-decimation shift of the horizontal source. */
UInt32 scDecimShift(UInt32 tarWidth, UInt32 cropWidth)
{
    // Up-scaling needs no decimation. Below that the shift follows the ratio: for a crop of 1920,
    // targets up to 480 give 2, 481 to 960 give 1, and wider ones give 0.
    if (tarWidth > cropWidth) {
        return 0u;
    }
    // The quarter test comes first because a target that passes it would pass the half test as
    // well.
    if (tarWidth <= (cropWidth >> 2)) {
        return 2u;
    }
    return (tarWidth <= (cropWidth >> 1)) ? 1u : 0u;
}

/* Half-width term of the non-linear strip (0 when up-scaling). */
UInt32 scNlD(const JorvHal_ScConfig *c) { return (c->cropWidth <= c->tarWidth) ? 0u : ((c->tarWidth - 1u) >> 1); }

/* Non-linear strips: source pixels of each side strip. The crop width is
 * the source of both the centre and the strips. */
UInt32 scNlSrcLeftStrip(const JorvHal_ScConfig *c, UInt32 s)
{
    const UInt32 srcInner = c->cropWidth;
    return ((c->cropWidth >> s) - (srcInner >> s)) >> 1;
}

/* Strip geometry the increments can be computed for (no zero or wrapped divisor). */
Bool scStripOk(const JorvHal_ScConfig *c)
{
    // Any value other than 1 counts as linear. scComputeHorz subtracts stripSize + 1 from the
    // target width, so a strip as wide as the target would wrap.
    if (1u != c->nonLinear) {
        return (c->stripSize < c->tarWidth) ? TRUE : FALSE;
    }
    /* The linear centre needs at least two pixels. */
    if ((c->stripSize > JORVHAL_SC_MAX_SIZE) || ((2u * c->stripSize + 2u) > c->tarWidth)) {
        // Bounding the strip first keeps 2 * stripSize + 2 from wrapping. For a target of 720 the
        // widest strip is 359: the centre is then 720 - 718 = 2 pixels and the divisor tarInner -
        // 1 is 1.
        return FALSE;
    }
    const UInt32 s = scDecimShift(c->tarWidth, c->cropWidth);
    if ((0u != c->stripSize) && (0u != scNlSrcLeftStrip(c, s)) && (c->stripSize <= 2u * scNlD(c))) {
        return FALSE;
    }
    return TRUE;
}

// Expects a configuration that scCheckParams accepted, since the subtractions and the division
// below have no guards of their own.
void scComputeHorz(const JorvHal_ScConfig *c, ScHorz *h)
{
    const UInt32 s = scDecimShift(c->tarWidth, c->cropWidth);
    const UInt32 srcInner = c->cropWidth;
    // The centre is what remains between two equal strips: a target of 720 with strips of 100
    // leaves 520.
    const UInt32 tarInner = (1u == c->nonLinear) ? (c->tarWidth - 2u * c->stripSize) : c->tarWidth;
    /* Up to 35 bits before the division. */
    const UInt64 num = (UInt64)(((srcInner >> s) - 1u) & JorvHal_ScSizeLo::MASK) << JORVHAL_SC_HORZ_FRAC_BITS;
    // Distances between first and last pixels are divided, hence the - 1 on both sides. A crop of
    // 1920 to a target of 960 has shift 1, so 959 / 959 gives exactly one source pixel a step, 1
    // << JORVHAL_SC_HORZ_FRAC_BITS.
    h->sc9 = (UInt32)(num / (UInt64)(tarInner - 1u));
    // Holds the strip width and the last pixel before the right strip: a target of 720 with a
    // strip of 100 gives 100 and 619. With no strip the second value is the last pixel, 719.
    h->sc8 = pair12(c->stripSize, c->tarWidth - c->stripSize - 1u);
    h->sc10 = 0u;
    h->sc11 = 0u;
    if (1u == c->nonLinear) {
        const UInt32 srcLeftStrip = scNlSrcLeftStrip(c, s);
        const UInt32 d = scNlD(c);
        UInt32 valueK = 0u;
        if ((0u != c->stripSize) && (0u != srcLeftStrip) && (c->stripSize > 2u * d)) {
            const UInt64 kNum = (UInt64)(srcLeftStrip & JorvHal_ScSizeLo::MASK) << JORVHAL_SC_HORZ_FRAC_BITS;
            valueK = (UInt32)(kNum / ((UInt64)(c->stripSize - 2u * d) * (UInt64)c->stripSize));
        }
        h->sc10 = valueK - 2u * d * valueK;
        h->sc11 = 2u * valueK;
    }
}

/* Every check runs and prints its own reason; -1 when any failed. */
Int32 scCheckParams(const JorvHal_ScConfig *c)
{
    // Failures are collected and not returned at once, so one call reports everything that is
    // wrong with a configuration.
    Int32 ret = 0;
    // A crop as large as the source leaves no room for an offset.
    if ((c->cropWidth == c->srcWidth) && (c->cropHeight == c->srcHeight) &&
        ((0u != c->cropStartX) || (0u != c->cropStartY))) {
        JORV_ERRPRINT("Wrong Value of CropStartX\n");
        ret = TRLX_EFAIL;
    }
    if (c->tarWidth > JORVHAL_SC_MAX_TAR_WIDTH) {
        JORV_ERRPRINT("Target width is more than supported\n");
        ret = TRLX_EFAIL;
    }
    /* Sizes live in 11-bit fields; the crop window must lie in the source
     * (compared without a sum that could wrap). */
    if ((c->tarHeight > JORVHAL_SC_MAX_SIZE) || (c->srcWidth > JORVHAL_SC_MAX_SIZE) ||
        (c->srcHeight > JORVHAL_SC_MAX_SIZE) || (c->cropStartX > c->srcWidth) ||
        (c->cropWidth > (c->srcWidth - ((c->cropStartX > c->srcWidth) ? 0u : c->cropStartX))) ||
        (c->cropStartY > c->srcHeight) ||
        (c->cropHeight > (c->srcHeight - ((c->cropStartY > c->srcHeight) ? 0u : c->cropStartY)))) {
        // The start is compared with the source size before it is subtracted, so the difference
        // cannot wrap. With a source width of 1920 and a start of 1000, the crop may be at most
        // 920 wide. The vertical limits work the same way.
        JORV_ERRPRINT("Wrong Value\n");
        ret = TRLX_EFAIL;
    }
    /* 2x decimation halves the width: the target must not be wider than half the crop. */
    if ((JORV_SC_HST_DCM_2X == c->hsType) && ((c->tarWidth * 2u) > c->cropWidth)) {
        JORV_ERRPRINT("Wrong scaling ratio for decimation\n");
        ret = TRLX_EFAIL;
    }
    // Limits down-scaling to about one sixteenth: a crop of 1920 needs a target of at least 120.
    if (c->tarWidth < (c->cropWidth >> 4)) {
        JORV_ERRPRINT("Wrong Horz scaling ratio\n");
        ret = TRLX_EFAIL;
    }
    if (c->cropWidth < JORVHAL_SC_MIN_CROP_WIDTH) {
        JORV_ERRPRINT("Width less than minumum required width of %d\n", (int)JORVHAL_SC_MIN_CROP_WIDTH);
        ret = TRLX_EFAIL;
    }
    if (c->cropHeight < JORVHAL_SC_MIN_CROP_HEIGHT) {
        JORV_ERRPRINT("Height less than minumum required height of %d\n", (int)JORVHAL_SC_MIN_CROP_HEIGHT);
        ret = TRLX_EFAIL;
    }
    if (c->tarHeight < JORVHAL_SC_MIN_TAR_HEIGHT) {
        JORV_ERRPRINT("Target height less than minimum required height of %d\n", (int)JORVHAL_SC_MIN_TAR_HEIGHT);
        ret = TRLX_EFAIL;
    }
    if ((c->tarWidth >= 2u) && (FALSE == scStripOk(c))) {
        JORV_ERRPRINT("Wrong strip size\n");
        ret = TRLX_EFAIL;
    }
    // The ratio is judged only on heights that met their minimums, so a height that is too small
    // prints its own reason without this one as well.
    if ((c->cropHeight >= JORVHAL_SC_MIN_CROP_HEIGHT) && (c->tarHeight >= JORVHAL_SC_MIN_TAR_HEIGHT) &&
        (FALSE == scVertRatioOk(c, bit(JORV_SC_VST_RAV == c->vsType)))) {
        JORV_ERRPRINT("Wrong vertical scaling ratio for running average\n");
        ret = TRLX_EFAIL;
    }
    return ret;
}

/* Peaking and edge-detection records the registers can hold. */
Int32 scCheckPeaking(const Jorv_ScPeakingConfig *p)
{
    // A null record means nothing to write and passes. Equal thresholds are refused: 400 and 400
    // fail, while the default 200 and 400 pass.
    if ((NULL != p) && (p->nlLowThreshold >= p->nlHighThreshold)) {
        JORV_ERRPRINT("Peaking low threshold not below the high threshold\n");
        return TRLX_EFAIL;
    }
    return 0;
}
Int32 scCheckEdgeDetect(const Jorv_ScEdgeDetectConfig *e)
{
    // Both limits are exclusive, so a threshold equal to its maximum is refused. A null record
    // passes, which is how callers leave edge detection alone.
    if ((NULL != e) && ((e->deltaLumaThreshold >= SC_DELTA_LUMA_THR_MAX) ||
                        (e->deltaChromaThreshold >= SC_DELTA_CHROMA_THR_MAX))) {
        JORV_ERRPRINT("Edge detection delta threshold too large\n");
        return TRLX_EFAIL;
    }
    return 0;
}

// Writes straight to the registers, since CFG_SC19 to CFG_SC22 have no place in the overlay.
void scWritePeaking(const Sc_ScalarInfo *obj, const Jorv_ScPeakingConfig *p)
{
    Jorv_regWrite32(scRegAddr(obj, 19u), JorvHal_ScByte0::put(p->hpfCoeff[0]) | JorvHal_ScByte1::put(p->hpfCoeff[1]) |
                                             JorvHal_ScByte2::put(p->hpfCoeff[2]) | JorvHal_ScByte3::put(p->hpfCoeff[3]));
    Jorv_regWrite32(scRegAddr(obj, 20u), JorvHal_ScByte0::put(p->hpfCoeff[4]) | JorvHal_ScByte1::put(p->hpfCoeff[5]) |
                                             JorvHal_ScCfg20NormShift::put(p->hpfNormShift) |
                                             JorvHal_ScCfg20ClipLimit::put(p->nlClipLimit));
    Jorv_regWrite32(scRegAddr(obj, 21u),
                    JorvHal_ScCfg21LowThr::put(p->nlLowThreshold) | JorvHal_ScCfg21LowSlopeGain::put(p->nlLowSlopeGain));
    Jorv_regWrite32(scRegAddr(obj, 22u), JorvHal_ScCfg22HighThr::put(p->nlHighThreshold) |
                                             JorvHal_ScCfg22HighSlopeShift::put(p->nlHighSlopeShift));
    // Set after the coefficients are in place. As a result, giving JorvHal_scSetAdvConfig a
    // peaking record leaves this bit set in the register even when enablePeaking is 0.
    Jorv_regWriteField32(scRegAddr(obj, 0u), JorvHal_ScCfg0Peaking::MASK, JorvHal_ScCfg0Peaking::MASK);
}

void scWriteEdgeDetect(const Sc_ScalarInfo *obj, const Jorv_ScEdgeDetectConfig *e)
{
    Jorv_regWrite32(scRegAddr(obj, 23u), JorvHal_ScCfg23GradThr::put(e->gradientThreshold) |
                                             JorvHal_ScCfg23GradRange::put(e->gradientRange) |
                                             JorvHal_ScCfg23MinGyThr::put(e->minGyThreshold) |
                                             JorvHal_ScCfg23MinGyRange::put(e->minGyRange));
    // CFG_SC13 also carries the running-average factor that scWriteVert sets, so the two
    // thresholds are merged into the current value. CFG_SC23 and CFG_SC17 are written whole.
    UInt32 v13 = Jorv_regRead32(scRegAddr(obj, 13u));
    v13 = JorvHal_ScCfg13ChromaIntpThr::set(v13, e->chromaIntpThreshold);
    v13 = JorvHal_ScCfg13DeltaChromaThr::set(v13, e->deltaChromaThreshold);
    Jorv_regWrite32(scRegAddr(obj, 13u), v13);
    Jorv_regWrite32(scRegAddr(obj, 17u), JorvHal_ScCfg17EvThr::put(e->evThreshold) |
                                             JorvHal_ScCfg17DeltaLumaThr::put(e->deltaLumaThreshold) |
                                             JorvHal_ScCfg17DeltaEvThr::put(e->deltaEvThreshold));
}

/* The CFG_SC0 bits of the scaler types and filters (set-config and advanced). */
UInt32 scComposeTypeBits(UInt32 v, const JorvHal_ScConfig *c)
{
    // The old horizontal type is cleared first because the new one is OR-ed in. Polyphase matches
    // none of the three tests and so leaves them all 0.
    v &= ~(JorvHal_ScCfg0HorzType::MASK | JorvHal_ScCfg0HorzPolyBypass::MASK);
    v |= JorvHal_ScCfg0HorzAuto::put(bit(JORV_SC_HST_AUTO == c->hsType)) |
         JorvHal_ScCfg0HorzDcm2x::put(bit(JORV_SC_HST_DCM_2X == c->hsType)) |
         JorvHal_ScCfg0HorzDcm4x::put(bit(JORV_SC_HST_DCM_4X == c->hsType));
    v = JorvHal_ScCfg0VertRav::set(v, bit(JORV_SC_VST_RAV == c->vsType));
    // From here on only a value of exactly 1 switches a feature on; any other value switches it
    // off.
    v = JorvHal_ScCfg0BilinModified::set(v, bit(1u == c->biLinIntpType));
    v = JorvHal_ScCfg0HorzPolyBypass::set(v, bit(1u == c->hPolyBypass));
    v = JorvHal_ScCfg0Peaking::set(v, bit(1u == c->enablePeaking));
    v = JorvHal_ScCfg0EdgeDetect::set(v, bit(1u == c->enableEdgeDetect));
    return v;
}

UInt32 scSc18(const Sc_ScalarInfo *obj, const JorvHal_ScConfig *c)
{
    // The neighbouring bits come from the live register even when the result is bound for an
    // overlay.
    return JorvHal_ScCfg18DefConfFactor::set(Jorv_regRead32(scRegAddr(obj, 18u)), c->defConfFactor);
}

/* One register: into the overlay word, or the register itself. */
void scPut(const Sc_ScalarInfo *obj, Ptr ovly, UInt32 idx, UInt32 value)
{
    // idx is an overlay index, not a register number: CFG_SC8 is index 6. A null ovly sends the
    // value to the register.
    JorvHal_vpdmaPutOvlyReg(ovly, obj->virtRegOffset[idx], scRegAddr(obj, kOvlyRegNum[idx]), value);
}

// Heights and vertical starts go in the low half and widths in the high half. For 1920 by 1080,
// the source word is 0x07800438 while the crop word, with its narrower packing, is 0x00780438.
void scWriteSizes(const Sc_ScalarInfo *obj, const JorvHal_ScConfig *c, Ptr ovly)
{
    scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC24_IDX, pair11(c->srcHeight, c->srcWidth));
    scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC25_IDX, pair11(c->cropStartY, c->cropStartX));
    scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC4_IDX, pair12(c->tarHeight, c->tarWidth));
    scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC5_IDX, pair12(c->cropHeight, c->cropWidth));
}

/* Vertical phase registers; sc13Base holds the CFG_SC13 bits 10-31 to keep. */
void scWriteVert(const Sc_ScalarInfo *obj, const JorvHal_ScConfig *c, Ptr ovly, UInt32 sc13Base)
{
    Sc_VertPhases ph;
    // Only the registers of the chosen vertical mode are written, and those of the other mode keep
    // their old contents. A change to either branch has to be matched in scSetConfigWords, which
    // lists the same indexes.
    scComputeVertPhases(c, bit(JORV_SC_VST_RAV == c->vsType), &ph);
    if (0u != ph.rav) {
        // Replaces just the factor in the base value, so the edge-detection thresholds in the same
        // register survive.
        scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC13_IDX, JorvHal_ScCfg13RavFactor::set(sc13Base, ph.ravFactor));
        scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC6_IDX, ph.ravInit);
    } else {
        scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC1_IDX, ph.rowAccInc);
        scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC2_IDX, ph.rowAccOffset);
        scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC3_IDX, ph.rowAccOffsetB);
    }
}

void scWriteHorz(const Sc_ScalarInfo *obj, const JorvHal_ScConfig *c, Ptr ovly)
{
    ScHorz h;
    scComputeHorz(c, &h);
    scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC9_IDX, h.sc9);
    scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC8_IDX, h.sc8);
    // In linear mode CFG_SC10 and CFG_SC11 are not touched, neither in the overlay nor in the
    // hardware.
    if (1u == c->nonLinear) {
        scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC10_IDX, h.sc10);
        scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC11_IDX, h.sc11);
    }
}

// The sixteen overlay indexes fit comfortably in a 32-bit set.
inline UInt32 idxBit(UInt32 idx) { return 1u << idx; }

/* count words from word first onto the runs. One call a header and one a
 * register: no more runs than JORVHAL_SC_OVLY_RUNS_MAX. */
void addRun(JorvHal_VpdmaWordRun *runs, UInt32 *n, UInt32 first, UInt32 count)
{
    const Bool added = JorvHal_vpdmaAddWordRun(runs, n, JORVHAL_SC_OVLY_RUNS_MAX, first, count);
    JORV_assert(TRUE == added);
    (void)added;
}

/* The overlay indexes that head a block (one bit an index): a register whose
 * word does not follow its predecessor's has the block's header words
 * before it. */
UInt32 scBlockHeads(const UInt32 *virt)
{
    // Works from word positions and not register numbers, so it needs virtRegOffset to be filled
    // already. If the words run 4, 5, 6, 12, then indexes 0 and 3 are heads.
    UInt32 heads = 0u;
    for (UInt32 i = 0u; i < SC_CONFIG_OVLY_NUM_IDX; i++) {
        if ((0u == i) || (virt[i] != (virt[i - 1u] + 1u))) {
            heads |= idxBit(i);
        }
    }
    return heads;
}

/* The overlay indexes JorvHal_scSetConfig writes into an overlay for a
 * configuration it accepts (one bit an index): CFG_SC0 alone in bypass,
 * else CFG_SC18 and what scWriteRunTime writes. */
UInt32 scSetConfigWords(const JorvHal_ScConfig *c)
{
    UInt32 m = idxBit(SC_CONFIG_OVLY_CFG_SC0_IDX);
    // JorvHal_scSetConfig returns after CFG_SC0 in bypass, so no other word may be claimed here.
    if (0u != c->bypass) {
        return m;
    }
    // These are written in every mode. With the three polyphase phase registers added, a linear
    // configuration marks 12 of the 16 words; running average marks 11, and non-linear scaling
    // adds two to either.
    m |= idxBit(SC_CONFIG_OVLY_CFG_SC18_IDX) | idxBit(SC_CONFIG_OVLY_CFG_SC24_IDX) |
         idxBit(SC_CONFIG_OVLY_CFG_SC25_IDX) | idxBit(SC_CONFIG_OVLY_CFG_SC4_IDX) |
         idxBit(SC_CONFIG_OVLY_CFG_SC5_IDX) | idxBit(SC_CONFIG_OVLY_CFG_SC12_IDX) |
         idxBit(SC_CONFIG_OVLY_CFG_SC9_IDX) | idxBit(SC_CONFIG_OVLY_CFG_SC8_IDX);
    if (JORV_SC_VST_RAV == c->vsType) {
        m |= idxBit(SC_CONFIG_OVLY_CFG_SC13_IDX) | idxBit(SC_CONFIG_OVLY_CFG_SC6_IDX);
    } else {
        m |= idxBit(SC_CONFIG_OVLY_CFG_SC1_IDX) | idxBit(SC_CONFIG_OVLY_CFG_SC2_IDX) |
             idxBit(SC_CONFIG_OVLY_CFG_SC3_IDX);
    }
    if (1u == c->nonLinear) {
        m |= idxBit(SC_CONFIG_OVLY_CFG_SC10_IDX) | idxBit(SC_CONFIG_OVLY_CFG_SC11_IDX);
    }
    return m;
}

/* The size and phase registers of a checked configuration into an overlay. */
void scWriteRunTime(const Sc_ScalarInfo *obj, const JorvHal_ScConfig *c, Ptr ovly)
{
    scWriteSizes(obj, c, ovly);
    scPut(obj, ovly, SC_CONFIG_OVLY_CFG_SC12_IDX, 0u);
    // The base is read from the hardware register, so the thresholds stored there are carried into
    // the overlay word along with the new factor.
    scWriteVert(obj, c, ovly, Jorv_regRead32(scRegAddr(obj, 13u)));
    scWriteHorz(obj, c, ovly);
}

} // namespace

Int32 JorvHal_scCheckConfig(const JorvHal_ScConfig *config)
{
    // A null configuration is only asserted and has no error return; the caller must pass a real
    // one.
    JORV_assert(NULL != config);
    return scCheckParams(config);
}

Int32 JorvHal_scInit(const JorvHal_ScInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = scInstParams;
    }
    // The caller's table must have JORVHAL_SC_MAX_INST entries, as each is read. An entry with an
    // instance number out of range is skipped.
    for (UInt32 cnt = 0u; cnt < JORVHAL_SC_MAX_INST; cnt++) {
        JORV_assertOr((initParams[cnt].instId < JORVHAL_SC_MAX_INST), continue);
        // The slot is chosen by instance number, not by position, so the table may be in any
        // order.
        Sc_ScalarInfo *obj = &ScInfo[initParams[cnt].instId];
        obj->instId = initParams[cnt].instId;
        obj->regs = initParams[cnt].baseAddress;
        obj->coeffConfigDest = initParams[cnt].coeffConfigDest;
        obj->isHqScalar = initParams[cnt].isHqScalar;
        obj->openCnt = 0u;
        obj->userScCoeff = NULL;
        // Init already writes to the hardware here: each instance gets the default peaking values
        // and its peaking bit set.
        scWritePeaking(obj, &gScDefaultPeakingCfg);
        if (1u == obj->isHqScalar) {
            scWriteEdgeDetect(obj, &gScDefaultEdgeDetectCfg);
        }
        // Keeps the register addresses in overlay index order; the size calculation below and
        // JorvHal_scCreateConfigOvly both take this list.
        for (UInt32 i = 0u; i < SC_CONFIG_OVLY_NUM_IDX; i++) {
            obj->regOffset[i] = static_cast<UInt32 *>(Jorv_addrToPtr(scRegAddr(obj, kOvlyRegNum[i])));
        }
        // Also fills virtRegOffset, the position of each register's word, which is why the block
        // heads are worked out only afterwards.
        obj->regOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(obj->regOffset, SC_CONFIG_OVLY_NUM_IDX, obj->virtRegOffset);
        obj->blockHeads = scBlockHeads(obj->virtRegOffset);
    }
    // The instances are already set up at this point, so a failure has to undo them; otherwise
    // JorvHal_scOpen would still hand them out.
    if (0 != scCoeffMemInit()) {
        (void)JorvHal_scDeInit(NULL);
        return TRLX_EALLOC;
    }
    return 0;
}

Int32 JorvHal_scDeInit(Ptr arg)
{
    (void)arg;
    for (Sc_ScalarInfo &o : ScInfo) {
        // A zero register base marks the instance as absent, and JorvHal_scOpen then refuses it.
        // Handles still open are not waited for.
        o.regs = 0u;
        o.openCnt = 0u;
    }
    scCoeffMemDeInit();
    return 0;
}

JorvHal_Handle JorvHal_scOpen(UInt32 scalar)
{
    for (Sc_ScalarInfo &o : ScInfo) {
        // The base test matters as well as the number, because a slot that was not set up could
        // still match on its instance number.
        if ((o.instId == scalar) && (0u != o.regs)) {
            Tarnos_MaskLock lock;
            // The count goes no higher than 1. A second open returns the same handle uncounted,
            // and a single close brings the count back to 0.
            if (0u == o.openCnt) {
                o.openCnt = 1u;
            }
            return &o;
        }
    }
    return NULL;
}

Int32 JorvHal_scClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    Tarnos_MaskLock lock;
    // Closing an instance that is already closed succeeds and changes nothing; the test keeps the
    // count from wrapping below 0.
    if (obj->openCnt > 0u) {
        obj->openCnt--;
    }
    return 0;
}

Int32 JorvHal_scSetConfig(JorvHal_Handle handle, const JorvHal_ScConfig *config, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    const JorvHal_ScConfig *c = config;
    // CFG_SC0 starts from the live register for both destinations, so bits not set below keep
    // their hardware values.
    UInt32 v = Jorv_regRead32(scRegAddr(obj, 0u));
    // Bypass changes only its own bit. The sizes are neither checked nor written, so they may be
    // left unset.
    if (0u != c->bypass) {
        scPut(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC0_IDX, JorvHal_ScCfg0Bypass::set(v, 1u));
        return 0;
    }
    if (0 != scCheckParams(c)) {
        return TRLX_EFAIL;
    }
    v = JorvHal_ScCfg0Bypass::set(v, 0u);
    v = JorvHal_ScCfg0InInterlaced::set(v, bit(JORV_SF_INTERLACED == c->inFrameMode));
    v = JorvHal_ScCfg0OutInterlaced::set(v, bit(JORV_SF_INTERLACED == c->outFrameMode));
    // Cropping is on when either dimension differs from the source. A crop of full size has its
    // start forced to 0 by scCheckParams.
    v = JorvHal_ScCfg0CropEnable::set(v, bit((c->cropWidth != c->srcWidth) || (c->cropHeight != c->srcHeight)));
    v = JorvHal_ScCfg0InvertFid::set(v, bit(JORV_FIDPOL_INVERT == c->fidPol));
    v = JorvHal_ScCfg0SelfGenFid::set(v, bit(JORV_SC_SELF_GEN_FID_ENABLE == c->selfGenFid));
    // The register bit means linear, the opposite of the field, and only a nonLinear of 1 clears
    // it.
    v = JorvHal_ScCfg0LinearHorz::set(v, bit(1u != c->nonLinear));
    v = scComposeTypeBits(v, c);
    if (NULL == ovlyPtr) {
        scWriteSizes(obj, c, NULL);
        scPut(obj, NULL, SC_CONFIG_OVLY_CFG_SC18_IDX, scSc18(obj, c));
        scWriteHorz(obj, c, NULL);
        scWriteVert(obj, c, NULL, Jorv_regRead32(scRegAddr(obj, 13u)));
    } else {
        scPut(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC18_IDX, scSc18(obj, c));
        scWriteRunTime(obj, c, ovlyPtr);
    }
    // The mode word goes last, so with direct writes the scaler type changes only after the sizes
    // and phases it depends on are in place.
    scPut(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC0_IDX, v);
    return 0;
}

Int32 JorvHal_scSetRunTimeConfig(JorvHal_Handle handle, const JorvHal_ScConfig *config, Ptr memPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    // There is no direct-register form of this call, so a missing overlay is an error.
    JORV_assertOr((NULL != memPtr), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    if (0 != scCheckParams(config)) {
        return TRLX_EFAIL;
    }
    // CFG_SC0 and CFG_SC18 are left alone. The vertical and non-linear modes in the configuration
    // should therefore match those already stored in the overlay, since they decide which phase
    // words are updated here.
    scWriteRunTime(obj, config, memPtr);
    return 0;
}

Int32 JorvHal_scSetAdvConfig(JorvHal_Handle handle, const JorvHal_ScConfig *config, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    const JorvHal_ScConfig *c = config;
    // On an instance that is not high quality the edge record is dropped here, so it is neither
    // checked nor written.
    const Jorv_ScEdgeDetectConfig *edge = (1u == obj->isHqScalar) ? c->edgeDetectCfg : NULL;
    /* The whole record is checked before anything is written. */
    Int32 ret = scCheckParams(c);
    if (0 != scCheckPeaking(c->peakingCfg)) {
        ret = TRLX_EFAIL;
    }
    if (0 != scCheckEdgeDetect(edge)) {
        ret = TRLX_EFAIL;
    }
    if (0 != ret) {
        return TRLX_EFAIL;
    }
    // With an overlay the base is the overlay's own word, which keeps the bypass, interlace and
    // crop bits an earlier JorvHal_scSetConfig put there. The overlay must therefore have been
    // filled before this call.
    UInt32 v = (NULL == ovlyPtr) ? Jorv_regRead32(scRegAddr(obj, 0u)) : *scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC0_IDX);
    v = scComposeTypeBits(v, c);
    if (NULL == ovlyPtr) {
        scWriteSizes(obj, c, NULL);
        scPut(obj, NULL, SC_CONFIG_OVLY_CFG_SC18_IDX, scSc18(obj, c));
        scWriteHorz(obj, c, NULL);
        scWriteVert(obj, c, NULL, Jorv_regRead32(scRegAddr(obj, 13u)));
    } else {
        scPut(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC18_IDX, scSc18(obj, c));
        // Sizes and horizontal increments in the overlay are not refreshed on this path. The
        // CFG_SC13 base is the overlay's word, unlike in scWriteRunTime.
        scWriteVert(obj, c, ovlyPtr, *scOvlyWord(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC13_IDX));
    }
    scPut(obj, ovlyPtr, SC_CONFIG_OVLY_CFG_SC0_IDX, v);
    // Peaking and edge detection take effect in the registers at once, even when the rest of the
    // configuration went to an overlay.
    if (NULL != c->peakingCfg) {
        scWritePeaking(obj, c->peakingCfg);
    }
    if (NULL != edge) {
        scWriteEdgeDetect(obj, edge);
    }
    return 0;
}

Int32 JorvHal_scGetConfig(JorvHal_Handle handle, JorvHal_ScConfig *config, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    // Collected in overlay index order from either source, so the decoding below does not depend
    // on where the words came from.
    UInt32 r[SC_CONFIG_OVLY_NUM_IDX];
    for (UInt32 i = 0u; i < SC_CONFIG_OVLY_NUM_IDX; i++) {
        r[i] = (NULL != ovlyPtr) ? *scOvlyWord(obj, ovlyPtr, i) : Jorv_regRead32(scRegAddr(obj, kOvlyRegNum[i]));
    }
    JorvHal_ScConfig *c = config;
    const UInt32 v = r[SC_CONFIG_OVLY_CFG_SC0_IDX];
    c->bypass = JorvHal_ScCfg0Bypass::get(v);
    c->outFrameMode = (Jorv_ScanFormat)((0u != JorvHal_ScCfg0OutInterlaced::get(v)) ? JORV_SF_INTERLACED : JORV_SF_PROGRESSIVE);
    c->inFrameMode = (Jorv_ScanFormat)((0u != JorvHal_ScCfg0InInterlaced::get(v)) ? JORV_SF_INTERLACED : JORV_SF_PROGRESSIVE);
    c->nonLinear = (0u == JorvHal_ScCfg0LinearHorz::get(v)) ? 1u : 0u;
    c->vsType = JorvHal_ScCfg0VertRav::get(v);
    c->fidPol = (Jorv_FidPol)JorvHal_ScCfg0InvertFid::get(v);
    c->selfGenFid = (Jorv_ScSelfGenFid)JorvHal_ScCfg0SelfGenFid::get(v);
    c->biLinIntpType = JorvHal_ScCfg0BilinModified::get(v);
    c->enableEdgeDetect = JorvHal_ScCfg0EdgeDetect::get(v);
    c->enablePeaking = JorvHal_ScCfg0Peaking::get(v);
    c->hPolyBypass = JorvHal_ScCfg0HorzPolyBypass::get(v);
    // Only polyphase is told apart: any type bit reads back as automatic, so a fixed decimation
    // choice is not recovered.
    c->hsType = (0u == JorvHal_ScCfg0HorzType::get(v)) ? (UInt32)JORV_SC_HST_POLYPHASE : (UInt32)JORV_SC_HST_AUTO;
    c->stripSize = JorvHal_ScSizeLo::get(r[SC_CONFIG_OVLY_CFG_SC8_IDX]);
    c->cropHeight = JorvHal_ScSizeLo::get(r[SC_CONFIG_OVLY_CFG_SC5_IDX]);
    c->cropWidth = JorvHal_ScSizeHi12::get(r[SC_CONFIG_OVLY_CFG_SC5_IDX]);
    c->tarHeight = JorvHal_ScSizeLo::get(r[SC_CONFIG_OVLY_CFG_SC4_IDX]);
    c->tarWidth = JorvHal_ScSizeHi12::get(r[SC_CONFIG_OVLY_CFG_SC4_IDX]);
    c->srcHeight = JorvHal_ScSizeLo::get(r[SC_CONFIG_OVLY_CFG_SC24_IDX]);
    c->srcWidth = JorvHal_ScSizeHi16::get(r[SC_CONFIG_OVLY_CFG_SC24_IDX]);
    c->cropStartY = JorvHal_ScSizeLo::get(r[SC_CONFIG_OVLY_CFG_SC25_IDX]);
    c->cropStartX = JorvHal_ScSizeHi16::get(r[SC_CONFIG_OVLY_CFG_SC25_IDX]);
    c->defConfFactor = JorvHal_ScCfg18DefConfFactor::get(r[SC_CONFIG_OVLY_CFG_SC18_IDX]);
    // The phase values of both vertical modes are returned; vsType tells which set is in use.
    c->rowAccInc = r[SC_CONFIG_OVLY_CFG_SC1_IDX];
    c->rowAccOffset = r[SC_CONFIG_OVLY_CFG_SC2_IDX];
    c->rowAccOffsetB = r[SC_CONFIG_OVLY_CFG_SC3_IDX];
    c->ravRowAccInit = JorvHal_ScCfg6InitA::get(r[SC_CONFIG_OVLY_CFG_SC6_IDX]);
    c->ravRowAccInitB = JorvHal_ScCfg6InitB::get(r[SC_CONFIG_OVLY_CFG_SC6_IDX]);
    c->ravScFactor = JorvHal_ScCfg13RavFactor::get(r[SC_CONFIG_OVLY_CFG_SC13_IDX]);
    // This pointer and edgeDetectCfg are inputs. The caller must set each to a record to be
    // filled, or to null to skip it, before the call.
    if (NULL != c->peakingCfg) {
        Jorv_ScPeakingConfig *p = c->peakingCfg;
        // These come from the registers even when an overlay was given, as it has no words for
        // them.
        const UInt32 r19 = Jorv_regRead32(scRegAddr(obj, 19u));
        const UInt32 r20 = Jorv_regRead32(scRegAddr(obj, 20u));
        const UInt32 r21 = Jorv_regRead32(scRegAddr(obj, 21u));
        const UInt32 r22 = Jorv_regRead32(scRegAddr(obj, 22u));
        p->hpfCoeff[0] = (UInt8)JorvHal_ScByte0::get(r19);
        p->hpfCoeff[1] = (UInt8)JorvHal_ScByte1::get(r19);
        p->hpfCoeff[2] = (UInt8)JorvHal_ScByte2::get(r19);
        p->hpfCoeff[3] = (UInt8)JorvHal_ScByte3::get(r19);
        p->hpfCoeff[4] = (UInt8)JorvHal_ScByte0::get(r20);
        p->hpfCoeff[5] = (UInt8)JorvHal_ScByte1::get(r20);
        p->hpfNormShift = (UInt8)JorvHal_ScCfg20NormShift::get(r20);
        p->nlClipLimit = (UInt16)JorvHal_ScCfg20ClipLimit::get(r20);
        p->nlLowThreshold = (UInt16)JorvHal_ScCfg21LowThr::get(r21);
        p->nlLowSlopeGain = (UInt16)JorvHal_ScCfg21LowSlopeGain::get(r21);
        p->nlHighThreshold = (UInt16)JorvHal_ScCfg22HighThr::get(r22);
        p->nlHighSlopeShift = (UInt16)JorvHal_ScCfg22HighSlopeShift::get(r22);
    }
    // On an instance that is not high quality the caller's record is left unchanged.
    if ((NULL != c->edgeDetectCfg) && (1u == obj->isHqScalar)) {
        Jorv_ScEdgeDetectConfig *e = c->edgeDetectCfg;
        const UInt32 r23 = Jorv_regRead32(scRegAddr(obj, 23u));
        const UInt32 r13 = Jorv_regRead32(scRegAddr(obj, 13u));
        const UInt32 r17 = Jorv_regRead32(scRegAddr(obj, 17u));
        e->gradientThreshold = (UInt16)JorvHal_ScCfg23GradThr::get(r23);
        e->gradientRange = (UInt8)JorvHal_ScCfg23GradRange::get(r23);
        e->minGyThreshold = (UInt16)JorvHal_ScCfg23MinGyThr::get(r23);
        e->minGyRange = (UInt8)JorvHal_ScCfg23MinGyRange::get(r23);
        e->chromaIntpThreshold = (UInt16)JorvHal_ScCfg13ChromaIntpThr::get(r13);
        e->deltaChromaThreshold = (UInt8)JorvHal_ScCfg13DeltaChromaThr::get(r13);
        e->evThreshold = (UInt16)JorvHal_ScCfg17EvThr::get(r17);
        e->deltaLumaThreshold = (UInt8)JorvHal_ScCfg17DeltaLumaThr::get(r17);
        e->deltaEvThreshold = (UInt8)JorvHal_ScCfg17DeltaEvThr::get(r17);
    }
    return 0;
}

UInt32 JorvHal_scGetConfigOvlySize(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((0 == scIsValidScalar(handle)), return 0u);
    // Worked out once at init. A caller needs a buffer of this size before
    // JorvHal_scCreateConfigOvly; 0 means the handle was refused.
    return scObj(handle)->regOvlySize;
}

Int32 JorvHal_scCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == scIsValidScalar(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != configOvlyPtr), return TRLX_EBADARGS);
    Sc_ScalarInfo *obj = scObj(handle);
    // Lays out the block headers, which the later set calls do not write. It has to come before
    // the first JorvHal_scSetConfig on the same memory.
    return JorvHal_vpdmaCreateRegOverlay(obj->regOffset, SC_CONFIG_OVLY_NUM_IDX, configOvlyPtr);
}

UInt32 JorvHal_scConfigOvlyRuns(JorvHal_Handle handle, const JorvHal_ScConfig *config, JorvHal_VpdmaWordRun *runs)
{
    JORV_assertOr((NULL != config), return 0u);
    JORV_assertOr((NULL != runs), return 0u);
    if (0 != scIsValidScalar(handle)) {
        return 0u;
    }
    const Sc_ScalarInfo *obj = scObj(handle);
    // The result holds for the configuration last given to JorvHal_scSetConfig; another vertical
    // or non-linear mode would list different words.
    const UInt32 written = scSetConfigWords(config);
    UInt32 n = 0u;
    for (UInt32 i = 0u; i < SC_CONFIG_OVLY_NUM_IDX; i++) {
        const UInt32 w = obj->virtRegOffset[i];
        /* The header words the overlay builder wrote before a block. */
        if (0u != (obj->blockHeads & idxBit(i))) {
            // Headers are listed for each block, even one with no register written. In bypass the
            // result is thus all the headers plus the CFG_SC0 word.
            addRun(runs, &n, w - JORVHAL_VPDMA_OVLY_HEADER_WORDS, JORVHAL_VPDMA_OVLY_HEADER_WORDS);
        }
        if (0u != (written & idxBit(i))) {
            addRun(runs, &n, w, 1u);
        }
    }
    // The caller's array needs room for JORVHAL_SC_OVLY_RUNS_MAX entries, and a return of 0 means
    // an argument was refused.
    return n;
}

JorvHal_VpdmaConfigDest JorvHal_scGetVpdmaConfigDest(JorvHal_Handle handle)
{
    // With no status to return, a refused handle yields this ordinary destination value, so
    // callers should check the handle themselves.
    JORV_assertOr((NULL != handle), return JORVHAL_VPDMA_CONFIG_DEST_MMR);
    JORV_assertOr((0 == scIsValidScalar(handle)), return JORVHAL_VPDMA_CONFIG_DEST_MMR);
    return scObj(handle)->coeffConfigDest;
}
