/*
 * Divider search of the video PLL driver: for an output and a rate, the
 * first (N, M, M2) in the order N, M, M2 whose single-precision output
 * fl(fl(M * ref) / M2) equals the target exactly, ref = 20 MHz / (N + 1).
 *
 * The float comparison decides, as on the Cortex-M3 and in the host build
 * alike; the search only finds the few candidates that can pass it, in
 * bounded time whatever the rate (it runs under the platform lock):
 *
 * A match has |M * ref - M2 * T| <= E, T the target as a float, E a few
 * hundred Hz (rounding of the DCO and of the quotient). Since E is far below
 * ref / (2 * 127), M / M2 in lowest terms is then a convergent of the
 * continued fraction of T / ref with a denominator of at most 127 (a
 * fraction that close to a number is always one). So each N takes a short
 * Euclid walk over T and ref (about ten steps), and only multiples of a
 * convergent whose error is within E are checked exactly; for one N the
 * smallest M is the smallest multiple, M growing with M2.
 */
#include "common/src/jorv_debug.h"
#include "platforms/src/jorv_platformCommon.h"

namespace {

/* Search ranges and constants of the video PLLs (20 MHz reference). */
constexpr UInt32 kRefClkHz = 20000000U;
constexpr UInt32 kNMin = 19U;
constexpr UInt32 kNMax = 255U;
constexpr UInt32 kMMin = 2U;
constexpr UInt32 kMMax = 4094U;
constexpr UInt32 kM2Max = 127U;
constexpr UInt32 kRefMaxHz = 2500000U;       /* the reference after the pre-divider stays below */
constexpr UInt32 kDcoLowHz = 500000000U;     /* DCO range (exclusive), times the range factor */
constexpr UInt64 kHighRangeAboveHz = 1000000000U; /* targets above use the high DCO range */

/* A 54 MHz target takes these fixed dividers once the search finds it. */
constexpr UInt32 k54MHzTargetHz = 54000000U;
constexpr UInt32 k54MHzN = 19U;
constexpr UInt32 k54MHzM = 1080U;
constexpr UInt32 k54MHzM2 = 20U;

/* HDMI: the request is rounded to 500 kHz and the PLL runs at ten times it. */
constexpr UInt32 kHdmiStepKHz = 500U;
constexpr UInt64 kHdmiHzPerKHz = 10000U;
constexpr UInt32 kHdmiPostDivAboveKHz = 50000U; /* from here on M2 is multiplied by 10 */
constexpr UInt32 kHdmiPostDiv = 10U;

/* Clock-control words: DCO range 1 or 2; the HDMI output bits. */
constexpr UInt32 kClkCtrlRange1 = 0x801U;
constexpr UInt32 kClkCtrlRange2 = 0x1001U;
constexpr UInt32 kClkCtrlHdmi = 0x200A0000U;

/* Bound on |M * ref - M2 * T| of a match in DCO range r (1 or 2): half a
 * DCO float step (at most 64 or 128 Hz below 2^30 or 2^31) plus M2 times
 * half a target float step (at most dcoHigh / 2^24); taken twice over. */
constexpr UInt32 matchError(UInt32 r) { return ((2U * r * kDcoLowHz) >> 22) + 128U; }

/* The smallest reference a DCO range uses (below it even M = 4094 stays
 * under the range), and the condition that makes the convergent argument
 * hold there: 2 * E * M2 < ref. */
constexpr UInt32 minRefOf(UInt32 r) { return (r * kDcoLowHz) / kMMax; }
static_assert(2U * matchError(1U) * kM2Max < minRefOf(1U), "DCO range 1: matches are convergents");
static_assert(2U * matchError(2U) * kM2Max < minRefOf(2U), "DCO range 2: matches are convergents");
static_assert(kRefClkHz / (kNMin + 1U) < kRefMaxHz, "every pre-divider keeps the reference in range");
static_assert(4U * kDcoLowHz < 0x80000000U, "DCO values of both ranges fit 31 bits");

UInt32 bitLength(UInt32 v) { return (0U == v) ? 0U : (32U - static_cast<UInt32>(__builtin_clz(v))); }

/* Round v (plus a nonzero remainder below one unit when sticky) to 24
 * significant bits, to nearest, ties to even: the single-precision value. */
UInt32 roundToFloat(UInt32 v, Bool sticky)
{
    const UInt32 len = bitLength(v);
    if (len <= 24U) {
        return v; /* callers keep sticky values at 25 bits or more */
    }
    const UInt32 s = len - 24U;
    const UInt32 dropped = v & ((1U << s) - 1U);
    const UInt32 half = 1U << (s - 1U);
    UInt32 kept = v >> s;
    if ((dropped > half) || ((dropped == half) && (sticky || (0U != (kept & 1U))))) {
        kept++;
    }
    return kept << s;
}

/* fl(d / m2) == tf, exactly as single precision computes it: d a DCO as a
 * float (below 2^31), tf the target as a float (an integer here: at least
 * 2^21). */
Bool quotientIsTarget(UInt32 d, UInt32 m2, UInt32 tf)
{
    const UInt32 q = d / m2;
    const UInt32 rem = d - (q * m2);
    if (q >= (1U << 24)) {
        return roundToFloat(q, 0U != rem) == tf;
    }
    /* Three fraction bits and the rest as sticky: q is at least 2^21. */
    const UInt32 v = (q << 3) | ((rem << 3) / m2);
    return (tf < (1U << 25)) && (roundToFloat(v, 0U != ((rem << 3) % m2)) == (tf << 3));
}

struct Search {
    UInt32 tf;      /* the target as a float, as an integer */
    Float targetF;
    UInt32 dcoLow;  /* exclusive DCO range */
    UInt32 dcoHigh;
    UInt32 maxErr;  /* matchError of the range */
};

/* The smallest M of the multiples j * (p / q) that match at this reference
 * (err = |T q - p ref|), 0 when none does. */
UInt32 firstMultiple(const Search &s, UInt32 ref, UInt32 p, UInt32 q, UInt32 err, UInt32 *m2Out)
{
    if (0U == p) {
        return 0U;
    }
    /* From the smallest j whose exact DCO lies above the range's low end
     * (its float may still round onto it: checked below). */
    const UInt32 mLow = (s.dcoLow / ref) + 1U;
    for (UInt32 j = (mLow + p - 1U) / p; (j * q) <= kM2Max; j++) {
        const UInt32 m = j * p;
        if ((m > kMMax) || ((j * err) > s.maxErr)) {
            break;
        }
        const UInt32 dco = m * ref; /* below 4094 * 1 MHz: fits */
        if (!(dco < s.dcoHigh)) {
            break;
        }
        const UInt32 d = roundToFloat(dco, FALSE);
        if (!(d > s.dcoLow) || !(d < s.dcoHigh)) {
            continue;
        }
        if ((m < kMMin) || !quotientIsTarget(d, j * q, s.tf)) {
            continue;
        }
        /* The float comparison itself has the last word. */
        const Float dcoF = static_cast<Float>(m) * static_cast<Float>(ref);
        if ((dcoF / static_cast<Float>(j * q)) == s.targetF) {
            *m2Out = j * q;
            return m;
        }
    }
    return 0U;
}

/* First match (smallest M, then M2) at one reference; FALSE when none. */
Bool firstMatchOfRef(const Search &s, UInt32 ref, UInt32 *mOut, UInt32 *m2Out)
{
    /* Convergents p/q of tf / ref from Euclid's algorithm on (tf, ref): the
     * remainder of each step is |tf * q - p * ref|. */
    UInt32 x = s.tf;
    UInt32 y = ref;
    UInt32 p1 = 1U;
    UInt32 q1 = 0U;
    UInt32 p2 = 0U;
    UInt32 q2 = 1U;
    UInt32 bestM = 0U;
    UInt32 bestM2 = 0U;
    while (0U != y) {
        const UInt32 a = x / y;
        const UInt32 rem = x - (a * y);
        const UInt32 q = (a * q1) + q2; /* a * q1 stays small while q1 <= 127 */
        if (q > kM2Max) {
            break;
        }
        const UInt32 p = (a * p1) + p2;
        if (rem <= s.maxErr) {
            UInt32 m2 = 0U;
            const UInt32 m = firstMultiple(s, ref, p, q, rem, &m2);
            if ((0U != m) && ((0U == bestM) || (m < bestM))) {
                bestM = m;
                bestM2 = m2;
            }
        }
        x = y;
        y = rem;
        p2 = p1;
        q2 = q1;
        p1 = p;
        q1 = q;
    }
    if (0U == bestM) {
        return FALSE;
    }
    *mOut = bestM;
    *m2Out = bestM2;
    return TRUE;
}

} // namespace

Int32 Jorv_platformVPllFindDividers(UInt32 outputVenc, UInt32 outputClkKHz, Jorv_VideoPllCtrl *ctrl)
{
    JORV_assert(NULL != ctrl);

    /* Target in Hz, computed wide: a rate whose target does not fit 32 bits
     * is refused rather than programmed as a wrapped, different rate. */
    const Bool isHdmi = (JORV_SYSTEM_VPLL_OUTPUT_HDMI == outputVenc);
    UInt64 targetHz;
    UInt32 postDiv = 1U;
    if (isHdmi) {
        const UInt64 rest = outputClkKHz % kHdmiStepKHz;
        const UInt64 roundedKHz =
            (rest < (kHdmiStepKHz / 2U)) ? (outputClkKHz - rest) : (outputClkKHz + (kHdmiStepKHz - rest));
        targetHz = roundedKHz * kHdmiHzPerKHz;
        postDiv = (roundedKHz >= kHdmiPostDivAboveKHz) ? kHdmiPostDiv : 1U;
    } else {
        targetHz = static_cast<UInt64>(outputClkKHz) * 1000U;
    }
    if (targetHz > 0xFFFFFFFFU) {
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 target = static_cast<UInt32>(targetHz);
    const UInt32 range = (targetHz > kHighRangeAboveHz) ? 2U : 1U;

    Search s;
    s.targetF = static_cast<Float>(target);
    s.dcoLow = kDcoLowHz * range;
    s.dcoHigh = 2U * kDcoLowHz * range;
    s.maxErr = matchError(range);

    /* Every quotient lies in [fl(dcoLow / 127), dcoHigh): outside it no
     * divider setting can match, and the answer comes at once. */
    if (!(s.targetF < static_cast<Float>(s.dcoHigh)) ||
        (s.targetF < (static_cast<Float>(s.dcoLow) / static_cast<Float>(kM2Max)))) {
        return TRLX_EFAIL;
    }
    s.tf = static_cast<UInt32>(s.targetF);

    Bool found = FALSE;
    UInt32 foundN = 0U;
    UInt32 foundM = 0U;
    UInt32 foundM2 = 0U;
    for (UInt32 n = kNMin; (n <= kNMax) && !found; n++) {
        const UInt32 ref = kRefClkHz / (n + 1U);
        /* The reference only falls with N: once the largest M stays below
         * the DCO range, no later N can reach it either. */
        if (!((kMMax * ref) > s.dcoLow)) {
            break;
        }
        if (firstMatchOfRef(s, ref, &foundM, &foundM2)) {
            found = TRUE;
            foundN = n;
        }
        if (k54MHzTargetHz == target) {
            break; /* decided by the first N */
        }
    }
    if (!found) {
        return TRLX_EFAIL;
    }

    if (k54MHzTargetHz == target) {
        foundN = k54MHzN;
        foundM = k54MHzM;
        foundM2 = k54MHzM2;
    }
    ctrl->__n = foundN;
    ctrl->__m = foundM;
    ctrl->__m2 = foundM2 * postDiv;
    ctrl->clkCtrlValue = ((2U == range) ? kClkCtrlRange2 : kClkCtrlRange1) | (isHdmi ? kClkCtrlHdmi : 0U);
    return TRLX_SOK;
}
