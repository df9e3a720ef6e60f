/*
 * Noise filter HAL.
 */
#include "hal/src/jorvhal_nf.h"

#include "common/src/jorv_debug.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Packs a noise filter configuration into ten register words and sends them either straight to the
// hardware or into a caller's overlay record. The one static NfObj is the instance and also the
// handle: JorvHal_nfInit gives it a register base, JorvHal_nfOpen hands out its address, and the
// calls that take a handle compare against that address. A null overlay pointer selects direct
// writes, and a non-null one leaves the registers alone. Narrower calls replace only the size word
// or the three noise words, so in an overlay they rely on an earlier JorvHal_nfSetConfig for the
// rest.
const JorvHal_NfInstParams nfInstParams[1] = {{0u, JORVHAL_NF_BASE_ADDRESS}};

namespace {

JorvHal_NfObj NfObj;

/* The object behind a handle validHandle accepted. */
JorvHal_NfObj *nfObj(JorvHal_Handle handle) { return static_cast<JorvHal_NfObj *>(handle); }
// Pointer identity with the single instance is the whole test, so a foreign pointer is refused
// without being dereferenced.
inline Bool validHandle(JorvHal_Handle handle) { return (handle == static_cast<JorvHal_Handle>(&NfObj)) ? TRUE : FALSE; }
inline UInt32 regAddr(const JorvHal_NfObj *o, UInt32 n) { return o->regs + JORVHAL_NF_REG_OFFSET(n); }
// Reduces a flag to 0 or 1 before it is packed: a flag of 2 becomes 1 and does not reach the field
// as a 2.
inline UInt32 bit(UInt32 v) { return (0u != v) ? 1u : 0u; }

UInt32 nfSizeWord(UInt16 width, UInt16 height)
{
    // Both sizes are masked first, so the register can hold a slightly smaller size than the
    // caller passed.
    return JorvHal_NfReg1Width::put(width & JORVHAL_NF_EVEN_SIZE_MASK) |
           JorvHal_NfReg1Height::put(height & JORVHAL_NF_EVEN_SIZE_MASK);
}

Int32 nfCheckSrcIdx(UInt32 srcIdx)
{
    // The index is unsigned, so one comparison covers the range: 31 passes and 32 is refused.
    if (srcIdx < JORVHAL_NF_NUM_SOURCES) {
        return 0;
    }
    JORV_ERRPRINT("EBADARGS: noise source index %u\n", (unsigned)srcIdx);
    return TRLX_EINVALID_PARAMS;
}

struct NfWords {
    UInt32 r[JORVHAL_NF_NUM_REGS];
};

// Fills words 7 to 9 only and leaves the rest of w uninitialised. The three noise values are not
// laid out in sequence: fn[0] has word 8 to itself, while word 9 takes fn[2] low and fn[1] high.
void nfNoiseWords(UInt16 srcIdx, const UInt16 *fn, NfWords *w)
{
    w->r[7] = JorvHal_NfReg7SrcIdx::put(srcIdx);
    w->r[8] = JorvHal_NfNoiseLo::put(fn[0]);
    w->r[9] = JorvHal_NfNoiseLo::put(fn[2]) | JorvHal_NfNoiseHi::put(fn[1]);
}

void nfConfigWords(const JorvHal_NfConfig *c, NfWords *w)
{
    w->r[0] = JorvHal_NfReg0Enable::put(bit(c->enable)) | JorvHal_NfReg0RefFrameConfig::put(c->refFrameConfig) |
              JorvHal_NfReg0VideoSrcIndex::put(c->videoSrcIndex) |
              JorvHal_NfReg0InitFrameNoise::put(bit(c->initFrameNoise)) |
              JorvHal_NfReg0UpdateFrameNoise::put(bit(c->updateFrameNoise));
    w->r[1] = nfSizeWord(c->width, c->height);
    // Strength pair 0 has this word alone; pairs 1 and 2 share the next one, low strength before
    // high in each pair.
    w->r[2] = JorvHal_NfByte0::put(c->spatialStrengthLow[0]) | JorvHal_NfByte1::put(c->spatialStrengthHigh[0]);
    w->r[3] = JorvHal_NfByte0::put(c->spatialStrengthLow[1]) | JorvHal_NfByte1::put(c->spatialStrengthHigh[1]) |
              JorvHal_NfByte2::put(c->spatialStrengthLow[2]) | JorvHal_NfByte3::put(c->spatialStrengthHigh[2]);
    w->r[4] = JorvHal_NfReg4TemporalStrength::put(c->temporalStrength) |
              JorvHal_NfReg4TemporalTriggerNoise::put(c->temporalTriggerNoise);
    w->r[5] = JorvHal_NfReg5NoiseIirCoeff::put(c->noiseIirCoeff) | JorvHal_NfReg5MaxNoise::put(c->maxNoise);
    w->r[6] = JorvHal_NfReg6PureBlackThres::put(c->pureBlackThres) | JorvHal_NfReg6PureWhiteThres::put(c->pureWhiteThres);
    nfNoiseWords(c->videoSrcIndex, c->frameNoise, w);
}

/* The overlay record's value fields in register order 0..9. */
UInt32 *nfOvlyReg(JorvHal_NfConfigOverlay *o, UInt32 n)
{
    // NF_REG0 lies in the second block, so it is picked out by name. The others are contiguous: n
    // = 1 gives NF_REG1 and n = 9 steps eight words on to NF_REG9.
    return (0u == n) ? &o->NF_REG0 : (&o->NF_REG1 + (n - 1u));
}

void nfWriteOverlayHeaders(const JorvHal_NfObj *obj, JorvHal_NfConfigOverlay *o)
{
    // Header addresses are offsets from the JORV base, not absolute. The second block starts at
    // register 0, and the first at the word after it, register 1.
    o->NF_ADDR1 = regAddr(obj, 0u) - JORVHAL_JORV_BASE_ADDRESS;
    o->NF_ADDR0 = o->NF_ADDR1 + 4u;
    o->NF_NUM_REGS0 = 9u;
    o->NF_NUM_REGS1 = 1u;
    o->RSV0[0] = o->RSV0[1] = 0u;
    o->RSV2[0] = o->RSV2[1] = 0u;
}

} // namespace

Int32 JorvHal_nfInit(const JorvHal_NfInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = nfInstParams;
    }
    // Only the first table entry is used. Calling this again drops the open count to 0 whatever
    // handles are still held.
    NfObj.instId = (UInt16)initParams[0].instId;
    NfObj.regs = initParams[0].baseAddress;
    NfObj.openCnt = 0u;
    return 0;
}

JorvHal_Handle JorvHal_nfOpen(UInt32 instId)
{
    // Before JorvHal_nfInit the static object is all zero, so the register base test is what
    // refuses instance 0 then.
    if ((instId != NfObj.instId) || (0u == NfObj.regs)) {
        return NULL;
    }
    // Opens are counted and share one handle; the mask keeps the increment whole against an
    // interrupt.
    Tarnos_MaskLock lock;
    NfObj.openCnt++;
    return &NfObj;
}

Int32 JorvHal_nfClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JorvHal_NfObj *o = nfObj(handle);
    Tarnos_MaskLock lock;
    // A close without a matching open fails here; otherwise the unsigned count would wrap to its
    // maximum.
    if (0u == o->openCnt) {
        return TRLX_EFAIL;
    }
    o->openCnt--;
    return 0;
}

Int32 JorvHal_nfGetDefaultConfig(JorvHal_NfConfig *config)
{
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    *config = JorvHal_NfConfig{};
    // Fields not named below keep the zero just assigned, so the default has the filter disabled,
    // a size of 0 by 0 and source 0.
    const UInt16 low[3] = {8u, 16u, 16u};
    const UInt16 high[3] = {8u, 16u, 16u};
    for (UInt32 i = 0u; i < 3u; i++) {
        config->spatialStrengthLow[i] = low[i];
        config->spatialStrengthHigh[i] = high[i];
    }
    config->temporalStrength = 13u;
    config->temporalTriggerNoise = 6u;
    config->noiseIirCoeff = 13u;
    config->maxNoise = 10u;
    config->pureBlackThres = 15u;
    config->pureWhiteThres = 15u;
    return 0;
}

Int32 JorvHal_nfSetConfig(JorvHal_Handle handle, const JorvHal_NfConfig *config, JorvHal_NfConfigOverlay *configOverlay)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JorvHal_NfObj *o = nfObj(handle);
    // Checked before any word is built, so a bad index leaves both the overlay and the registers
    // as they were.
    const Int32 ret = nfCheckSrcIdx(config->videoSrcIndex);
    if (0 != ret) {
        return ret;
    }
    NfWords w;
    nfConfigWords(config, &w);
    if (NULL != configOverlay) {
        // The headers are rewritten on each call, so the record needs no preparation by the
        // caller.
        nfWriteOverlayHeaders(o, configOverlay);
        for (UInt32 n = 0u; n < JORVHAL_NF_NUM_REGS; n++) {
            *nfOvlyReg(configOverlay, n) = w.r[n];
        }
        return 0;
    }
    /* No interrupt sees a half-written filter; the enable goes last. */
    Tarnos_MaskLock lock;
    for (UInt32 n = 1u; n < JORVHAL_NF_NUM_REGS; n++) {
        Jorv_regWrite32(regAddr(o, n), w.r[n]);
    }
    Jorv_regWrite32(regAddr(o, 0u), w.r[0]);
    return 0;
}

Int32 JorvHal_nfSetWidthHeight(JorvHal_Handle handle, UInt16 width, UInt16 height, JorvHal_NfConfigOverlay *configOverlay)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JorvHal_NfObj *o = nfObj(handle);
    if (NULL != configOverlay) {
        // Only the value word changes; the block headers must already be there from
        // JorvHal_nfSetConfig.
        configOverlay->NF_REG1 = nfSizeWord(width, height);
    } else {
        Jorv_regWrite32(regAddr(o, 1u), nfSizeWord(width, height));
    }
    return 0;
}

Int32 Nf_writeSavedFrameNoise(JorvHal_Handle handle, UInt16 srcIdx, const UInt16 *frameNoise,
                              JorvHal_NfConfigOverlay *configOverlay)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != frameNoise), return TRLX_EBADARGS);
    JorvHal_NfObj *o = nfObj(handle);
    const Int32 ret = nfCheckSrcIdx(srcIdx);
    if (0 != ret) {
        return ret;
    }
    NfWords w;
    nfNoiseWords(srcIdx, frameNoise, &w);
    if (NULL != configOverlay) {
        configOverlay->NF_REG7 = w.r[7];
        configOverlay->NF_REG8 = w.r[8];
        configOverlay->NF_REG9 = w.r[9];
        return 0;
    }
    Tarnos_MaskLock lock;
    // Limited to the words nfNoiseWords filled. The mask keeps the source index and its noise
    // values together.
    for (UInt32 n = 7u; n <= 9u; n++) {
        Jorv_regWrite32(regAddr(o, n), w.r[n]);
    }
    return 0;
}

Int32 JorvHal_nfReset(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    // The defaults go in first, which turns the filter off before the saved noise is cleared. The
    // results can be ignored because the handle was just checked and the source indexes used are
    // in range.
    JorvHal_NfConfig c;
    (void)JorvHal_nfGetDefaultConfig(&c);
    (void)JorvHal_nfSetConfig(handle, &c, NULL);
    const UInt16 zero[3] = {0u, 0u, 0u};
    // Each pass selects a source through register 7 and zeroes its noise, so the last source is
    // the one left selected.
    for (UInt16 i = 0u; i < JORVHAL_NF_NUM_SOURCES; i++) {
        (void)Nf_writeSavedFrameNoise(handle, i, zero, NULL);
    }
    return 0;
}
