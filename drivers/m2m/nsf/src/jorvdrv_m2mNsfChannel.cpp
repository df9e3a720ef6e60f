/*
 * Noise filter driver: channel data formats and processing configurations,
 * and the descriptor set that runs one frame through the noise filter.
 *
 * Set layout (offsets from the set; the list runs the first 0x100 bytes):
 *   0x000 configuration descriptor loading the overlay at 0x100
 *   0x010 out luma (179)   0x030 out chroma (180)
 *   0x050 previous luma (181)   0x070 previous chroma (182)  (dummies
 *         while the reference is disabled)
 *   0x090 input (178)
 *   0x0B0 syncs on 179, 180, 178, 181   0x0F0 reload   0x100 overlay
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/m2m/nsf/src/jorvdrv_m2mNsf.h"
#include "hal/vpdma/jorvhal_vpdma.h"

namespace {

// The descriptors hold the line stride in 16 bits. As a pitch must also be a multiple of 16, the
// largest one accepted is 65520.
constexpr UInt32 kMaxPitch = 0xFFFFu;
constexpr UInt32 kPriority = JORVHAL_VPDMA_DATADESCPRIO_4;

inline UInt8 *at(Ptr set, UInt32 off) { return static_cast<UInt8 *>(set) + off; }

// The marker is compared with the full 32-bit value, before the cut to 16 bits. Other values keep
// their low half without a range check, so 0x10005 becomes 5.
inline UInt16 orDefault(UInt32 value, UInt16 def)
{
    return (JORV_NSF_USE_DEFAULT == value) ? def : static_cast<UInt16>(value & 0xFFFFu);
}

// With the 16-byte step a pitch of 1920 passes, 1924 is refused for its remainder of 4, and 65536
// is refused for its size. A pitch of 0 passes as well.
Bool pitchOk(UInt32 pitch)
{
    return ((pitch <= kMaxPitch) && (0u == (pitch % JORVHAL_VPDMA_LINE_STRIDE_ALIGN))) ? TRUE : FALSE;
}

// Builds the descriptor for a plane the filter writes. It carries no width or height and sets no
// upper limit, so the amount written follows from the size programmed into the module, and a
// change of height leaves this descriptor as it is. No buffer address is filled in here.
void outDesc(Ptr mem, JorvHal_VpdmaChannel channel, JorvHal_VpdmaChanDT dataType, UInt32 pitch, UInt32 memType)
{
    JorvHal_VpdmaOutDescParams p = {};
    p.channel = channel;
    p.dataType = dataType;
    p.lineStride = static_cast<UInt16>(pitch);
    p.lineSkip = JORVHAL_VPDMA_LS_1;
    p.notify = FALSE;
    p.priority = static_cast<JorvHal_VpdmaDataDescPrio>(kPriority);
    p.memType = static_cast<JorvHal_VpdmaMemoryType>(memType & 1u);
    p.nextChannel = channel;
    p.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
    p.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
    (void)JorvHal_vpdmaCreateOutBoundDataDesc(mem, &p);
}

// Builds the descriptor for a plane the filter reads. The transfer and the frame get the same size
// and start at 0, 0, so the whole plane is read in one piece; code that changes the height later
// must therefore change both heights.
void inDesc(Ptr mem, JorvHal_VpdmaChannel channel, JorvHal_VpdmaChanDT dataType, UInt16 width, UInt16 height,
            UInt32 pitch, UInt32 memType)
{
    JorvHal_VpdmaInDescParams p = {};
    p.channel = channel;
    p.dataType = dataType;
    p.transWidth = width;
    p.transHeight = height;
    p.frameWidth = width;
    p.frameHeight = height;
    p.startX = 0u;
    p.startY = 0u;
    p.lineStride = static_cast<UInt16>(pitch);
    p.lineSkip = JORVHAL_VPDMA_LS_1;
    p.nextChannel = channel;
    p.notify = FALSE;
    p.priority = static_cast<JorvHal_VpdmaDataDescPrio>(kPriority);
    p.memType = static_cast<JorvHal_VpdmaMemoryType>(memType & 1u);
    p.is1DMem = FALSE;
    (void)JorvHal_vpdmaCreateInBoundDataDesc(mem, &p);
}

} // namespace

// Makes all its checks before the first write, so a refused format leaves the channel with its old
// one. The size limits are taken from the register fields themselves, by asking for the value of a
// field with all bits set, and so follow the register definition.
Int32 Jorv_nsfChannelSetFormat(Jorv_NsfObj *obj, const Jorv_NsfDataFormat *format)
{
    JORV_assert((NULL != obj));
    JORV_assert((NULL != format));
    if (format->channelNum >= obj->createArgs.numCh) {
        JORV_ERRPRINT("EINVALID_PARAMS: channel %u of %u\n", static_cast<unsigned>(format->channelNum),
                      static_cast<unsigned>(obj->createArgs.numCh));
        return TRLX_EINVALID_PARAMS;
    }
    /* The descriptor builders take 16-bit strides in 16-byte steps and
     * would leave a set unbuilt otherwise. */
    if (!pitchOk(format->inPitch) || !pitchOk(format->outPitch[0]) || !pitchOk(format->outPitch[1])) {
        JORV_ERRPRINT("EINVALID_PARAMS: pitches %u, %u, %u are not 16-byte multiples below 64 KB\n",
                      static_cast<unsigned>(format->inPitch), static_cast<unsigned>(format->outPitch[0]),
                      static_cast<unsigned>(format->outPitch[1]));
        return TRLX_EINVALID_PARAMS;
    }
    /* The module takes 11-bit sizes while the descriptors read the whole
     * frame: a larger frame would be read past what is checked. */
    if ((format->inFrameWidth > JorvHal_NfReg1Width::get(0xFFFFFFFFu)) ||
        (format->inFrameHeight > JorvHal_NfReg1Height::get(0xFFFFFFFFu))) {
        JORV_ERRPRINT("EINVALID_PARAMS: frame %u x %u larger than the noise filter takes\n",
                      static_cast<unsigned>(format->inFrameWidth), static_cast<unsigned>(format->inFrameHeight));
        return TRLX_EINVALID_PARAMS;
    }
    /* The module takes even sizes only (its size fields drop the lowest
     * bit): an odd frame would lose its last line or column while every
     * line is reported done. */
    if ((0u != (format->inFrameWidth & 1u)) || (0u != (format->inFrameHeight & 1u))) {
        JORV_ERRPRINT("EINVALID_PARAMS: frame %u x %u: the noise filter takes even sizes only\n",
                      static_cast<unsigned>(format->inFrameWidth), static_cast<unsigned>(format->inFrameHeight));
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 ch = format->channelNum;
    obj->dataFormat[ch] = *format;
    Jorv_NsfChObj *chObj = &obj->chObj[ch];
    // The module's size is kept apart from the stored format: the overlay is filled from
    // nfHwConfig, the descriptors from the format handed to the builders. The two have to agree
    // whenever a set is built.
    chObj->nfHwConfig.width = static_cast<UInt16>(format->inFrameWidth);
    chObj->nfHwConfig.height = static_cast<UInt16>(format->inFrameHeight);
    // The sets are marked here and not rewritten, because some may be with the list manager at
    // this moment. One bit per set gives (1 << 4) - 1, or 0xF, so each of the four is rebuilt
    // before it carries another frame.
    chObj->updateDescSet = JORV_NSF_NUM_DESC_SETS;
    chObj->staleSets = (1u << JORV_NSF_NUM_DESC_SETS) - 1u;
    return TRLX_SOK;
}

// Turns the request into register values in three steps: defaults for marked fields, the noise
// mode, then the bypass mode, which overrides strengths and reference set before it. The order
// matters, as a later step relies on overwriting an earlier one. A refused configuration changes
// nothing.
Int32 Jorv_nsfChannelSetProcessingCfg(Jorv_NsfObj *obj, const Jorv_NsfProcessingCfg *cfg)
{
    JORV_assert((NULL != obj));
    JORV_assert((NULL != cfg));
    if (cfg->channelNum >= obj->createArgs.numCh) {
        JORV_ERRPRINT("EINVALID_PARAMS: channel %u of %u\n", static_cast<unsigned>(cfg->channelNum),
                      static_cast<unsigned>(obj->createArgs.numCh));
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 ch = cfg->channelNum;
    Jorv_NsfChObj *chObj = &obj->chObj[ch];
    /* A sliced channel divides its height by the slice size; slices of an
     * odd size would start every other one on an odd line, which the module
     * (even heights only) and the half-height chroma cannot take. */
    const UInt32 slcSz = cfg->numLinesPerSubFrame & 0xFFFFu;
    // The size is judged after the cut to 16 bits, the same cut create makes for slcSz. So 64
    // passes, 15 is refused as odd, and 65536 is refused because it becomes 0. A channel that is
    // not sliced may carry any value here.
    if ((TRUE == chObj->subFrameChPrms.subFrameMdEnable) && ((0u == slcSz) || (0u != (slcSz & 1u)))) {
        JORV_ERRPRINT("EINVALID_PARAMS: slice size %u on sliced channel %u: an even size is needed\n",
                      static_cast<unsigned>(slcSz), static_cast<unsigned>(ch));
        return TRLX_EINVALID_PARAMS;
    }
    // The request is kept as it came, markers included; the resolved numbers live in nfHwConfig,
    // which is where getAdvConfig reads them.
    obj->processingCfg[ch] = *cfg;

    JorvHal_NfConfig def;
    (void)JorvHal_nfGetDefaultConfig(&def);
    JorvHal_NfConfig *hw = &chObj->nfHwConfig;
    for (UInt32 i = 0u; i < 3u; i++) {
        hw->spatialStrengthLow[i] = orDefault(cfg->spatialStrengthLow[i], def.spatialStrengthLow[i]);
        hw->spatialStrengthHigh[i] = orDefault(cfg->spatialStrengthHigh[i], def.spatialStrengthHigh[i]);
    }
    hw->temporalStrength = orDefault(cfg->temporalStrength, def.temporalStrength);
    hw->temporalTriggerNoise = orDefault(cfg->temporalTriggerNoise, def.temporalTriggerNoise);
    hw->noiseIirCoeff = orDefault(cfg->noiseIirCoeff, def.noiseIirCoeff);
    hw->maxNoise = orDefault(cfg->maxNoise, def.maxNoise);
    hw->pureBlackThres = orDefault(cfg->pureBlackThres, def.pureBlackThres);
    hw->pureWhiteThres = orDefault(cfg->pureWhiteThres, def.pureWhiteThres);

    // Create refuses a channel without an index, so the value is 0 to 31 by the time it gets here
    // and the cast cannot turn -1 into 65535.
    hw->videoSrcIndex = static_cast<UInt16>(chObj->hwFrameNoiseIdx);
    hw->enable = 1u;
    hw->refFrameConfig = JORV_NSF_REF_FRAME_ENABLED;
    // Automatic estimation is the starting point: no preset noise, and an update with each frame.
    // The static case below reverses both flags, and getAdvConfig relies on that pair to tell the
    // two modes apart.
    hw->initFrameNoise = 0u;
    hw->updateFrameNoise = 1u;
    // The static noise values have no default marker and are copied in both modes, cut to 16 bits.
    for (UInt32 i = 0u; i < 3u; i++) {
        hw->frameNoise[i] = static_cast<UInt16>(cfg->staticFrameNoise[i]);
    }
    if (0u == cfg->frameNoiseAutoCalcEnable) {
        /* Start from the static values and keep them. */
        hw->initFrameNoise = 1u;
        hw->updateFrameNoise = 0u;
    }

    // A local copy, since the board check below may replace the mode while the stored request
    // keeps what the caller asked for.
    UInt32 mode = cfg->bypassMode;
    hw->bypassSpatial = ((JORV_NSF_DISABLE_SNF == mode) || (JORV_NSF_DISABLE_SNF_TNF == mode)) ? 1u : 0u;
    hw->bypassTemporal = ((JORV_NSF_DISABLE_TNF == mode) || (JORV_NSF_DISABLE_SNF_TNF == mode)) ? 1u : 0u;
    if (Jorv_nsfIsZera10()) {
        /* This silicon runs the noise filter in bypass only. */
        mode = JORV_NSF_DISABLE_SNF_TNF;
    } else if (JORV_NSF_DISABLE_SNF == mode) {
        // Besides the bypass flag, the spatial strengths are set to zero, defaults included, so
        // getAdvConfig reports 0 for them while this mode is on.
        for (UInt32 i = 0u; i < 3u; i++) {
            hw->spatialStrengthLow[i] = 0u;
            hw->spatialStrengthHigh[i] = 0u;
        }
    }
    // Only a 1 has an effect. Any other value leaves an earlier request standing, so a second
    // configuration that arrives before the next rebuild does not cancel the reset.
    if (1u == cfg->frameNoiseCalcReset) {
        chObj->frameNoiseCalcReset = JORV_NSF_FN_RESET_REQUESTED;
    }
    // Without temporal filtering the previous output is not needed. Disabling the reference makes
    // Jorv_nsfChannelUpdateDescSet put dummies in place of the two descriptors that would read it.
    if (JORV_NSF_DISABLE_TNF == mode) {
        hw->temporalStrength = 0u;
        hw->refFrameConfig = JORV_NSF_REF_FRAME_DISABLED;
    }
    if (JORV_NSF_DISABLE_SNF_TNF == mode) {
        hw->bypassSpatial = 1u;
        for (UInt32 i = 0u; i < 3u; i++) {
            hw->spatialStrengthLow[i] = 0u;
            hw->spatialStrengthHigh[i] = 0u;
        }
        hw->temporalStrength = 0u;
        hw->refFrameConfig = JORV_NSF_REF_FRAME_DISABLED;
    }
    // The sets still hold the overlay of the old configuration. Marking all four, as a format
    // change does, makes each pick up the new values at its next rebuild, whatever order they come
    // back in.
    chObj->updateDescSet = JORV_NSF_NUM_DESC_SETS;
    chObj->staleSets = (1u << JORV_NSF_NUM_DESC_SETS) - 1u;
    return TRLX_SOK;
}

// Writes a complete set: the overlay with the register values, the descriptor that loads it, the
// output, reference and input transfers, the syncs and the reload. The set must not be with the
// list manager, as its memory is overwritten in place. The frame-noise reset is settled first
// because it changes values that the overlay and the reference descriptors depend on.
Int32 Jorv_nsfChannelUpdateDescSet(Jorv_NsfObj *obj, Jorv_NsfChObj *chObj, const Jorv_NsfDataFormat *format,
                                   Ptr descSet)
{
    JORV_assert((NULL != obj));
    JORV_assert((NULL != chObj));
    JORV_assert((NULL != format));
    JORV_assert((NULL != descSet));
    JorvHal_NfConfig *hw = &chObj->nfHwConfig;
    /* The reset values go into one set: the next rebuild puts the saved
     * values back. */
    if (JORV_NSF_FN_RESET_REQUESTED == chObj->frameNoiseCalcReset) {
        // On an automatic channel with the reference enabled, initFrameNoise goes from 0 to 1 for
        // this set and the reference is switched off, so the frame starts from the preset noise
        // and reads no earlier output. The next rebuild brings back 0 and the enabled reference.
        chObj->initFrameNoiseOrg = hw->initFrameNoise;
        chObj->refFrameConfigOrg = hw->refFrameConfig;
        hw->initFrameNoise = 1u;
        hw->refFrameConfig = JORV_NSF_REF_FRAME_DISABLED;
        chObj->frameNoiseCalcReset = JORV_NSF_FN_RESET_APPLIED;
        chObj->resetDescSet = descSet;
    } else if (JORV_NSF_FN_RESET_APPLIED == chObj->frameNoiseCalcReset) {
        hw->initFrameNoise = chObj->initFrameNoiseOrg;
        hw->refFrameConfig = chObj->refFrameConfigOrg;
        chObj->frameNoiseCalcReset = JORV_NSF_FN_RESET_NONE;
    }
    // The set just built with the reset values keeps its mark. Rebuilding a different set leaves
    // the mark too, since the marked one still carries those values; it is cleared once that same
    // set is rebuilt with the normal ones.
    if (chObj->resetDescSet == descSet) {
        if (JORV_NSF_FN_RESET_APPLIED != chObj->frameNoiseCalcReset) {
            chObj->resetDescSet = NULL;
        }
    }

    // The register values are written into the set's own memory, and the configuration descriptor
    // loads them from there when the list runs. Each set thus carries its own configuration, and a
    // change for a later frame does not disturb one already submitted.
    JorvHal_NfConfigOverlay *ovly = reinterpret_cast<JorvHal_NfConfigOverlay *>(at(descSet, JORV_NSF_OFF_OVERLAY));
    (void)JorvHal_nfSetConfig(gJorv_nsfCommonObj.nsfHalHandle, hw, ovly);
    JorvHal_vpdmaCreateConfigDesc(at(descSet, JORV_NSF_OFF_CONFIG), JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                  JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                  sizeof(JorvHal_NfConfigOverlay), ovly, NULL, 0u);

    outDesc(at(descSet, JORV_NSF_OFF_OUT_LUMA), JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA, JORVHAL_VPDMA_CHANDT_Y420,
            format->outPitch[0], format->outMemType);
    outDesc(at(descSet, JORV_NSF_OFF_OUT_CHROMA), JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA, JORVHAL_VPDMA_CHANDT_C420,
            format->outPitch[1], format->outMemType);
    // A frame of 1920 x 1080 gives a width of 1920, already a multiple of 32, and a height of
    // (1080 + 31) & 0xFFE0 = 1088. The matching chroma height is (1111 >> 1) & 0xFFF0 = 544, half
    // of 1088.
    const UInt16 width = Jorv_nsfReadLumaSize(format->inFrameWidth);
    const UInt16 height = Jorv_nsfReadLumaSize(format->inFrameHeight);
    // The list runs straight through the set, so the unused places must still hold valid
    // descriptors. Two data descriptors of 32 bytes are replaced by four 16-byte dummies at 0x050,
    // 0x060, 0x070 and 0x080, and the later offsets stay the same.
    if (JORV_NSF_REF_FRAME_DISABLED == hw->refFrameConfig) {
        for (UInt32 off = JORV_NSF_OFF_PREV_LUMA; off < JORV_NSF_OFF_IN; off += JORVHAL_VPDMA_CTRL_DESC_SIZE) {
            JorvHal_vpdmaCreateDummyDesc(at(descSet, off));
        }
    } else {
        // The reference is an earlier output of the same channel, so it is read with the output
        // pitches and the output memory type, not with those of the input.
        inDesc(at(descSet, JORV_NSF_OFF_PREV_LUMA), JORVHAL_VPDMA_CHANNEL_NF_PREV_LUMA, JORVHAL_VPDMA_CHANDT_Y420,
               width, height, format->outPitch[0], format->outMemType);
        inDesc(at(descSet, JORV_NSF_OFF_PREV_CHROMA), JORVHAL_VPDMA_CHANNEL_NF_PREV_CHROMA,
               JORVHAL_VPDMA_CHANDT_C420, width, Jorv_nsfReadChromaLines(format->inFrameHeight),
               format->outPitch[1], format->outMemType);
    }
    // The input is interleaved 4:2:2 in one buffer, so one descriptor and one pitch are enough,
    // where the 4:2:0 output needs two.
    inDesc(at(descSet, JORV_NSF_OFF_IN), JORVHAL_VPDMA_CHANNEL_NF_RD, JORVHAL_VPDMA_CHANDT_YC422, width, height,
           format->inPitch, format->inMemType);
    const JorvHal_VpdmaChannel syncs[4] = {JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA, JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA,
                                           JORVHAL_VPDMA_CHANNEL_NF_RD, JORVHAL_VPDMA_CHANNEL_NF_PREV_LUMA};
    // The syncs hold the list until the named channels are done, so it does not run on to the
    // reload while the frame is still being transferred. They fill 0x0B0 to 0x0EF and end right
    // where the reload begins.
    for (UInt32 i = 0u; i < 4u; i++) {
        JorvHal_vpdmaCreateSOCHCtrlDesc(at(descSet, JORV_NSF_OFF_SYNC + (i * JORVHAL_VPDMA_CTRL_DESC_SIZE)), syncs[i]);
    }
    // Built without a next list; the place is reserved so that a set can be linked to the one
    // after it when a request has several frames.
    JorvHal_vpdmaCreateRLCtrlDesc(at(descSet, JORV_NSF_OFF_RELOAD), NULL, 0u);
    return TRLX_SOK;
}

// Changes just the sizes in a set that is already built, in place of a full rebuild. It needs a
// set from Jorv_nsfChannelUpdateDescSet with the current configuration, because the pitches, data
// types and syncs are taken as they stand. The output descriptors hold no height and are not
// touched.
Int32 Jorv_nsfChannelUpdateHeight(Jorv_NsfObj *obj, Jorv_NsfChObj *chObj, const Jorv_NsfDataFormat *format,
                                  Ptr descSet)
{
    JORV_assert((NULL != obj));
    JORV_assert((NULL != chObj));
    JORV_assert((NULL != format));
    JORV_assert((NULL != descSet));
    JorvHal_NfConfigOverlay *ovly = reinterpret_cast<JorvHal_NfConfigOverlay *>(at(descSet, JORV_NSF_OFF_OVERLAY));
    (void)JorvHal_nfSetWidthHeight(gJorv_nsfCommonObj.nsfHalHandle, chObj->nfHwConfig.width,
                                   chObj->nfHwConfig.height, ovly);
    // The module gets the exact height from nfHwConfig through the overlay, while the descriptors
    // get the height in format rounded up to 32. The caller has to bring both to the new height
    // before this call.
    const UInt16 height = Jorv_nsfReadLumaSize(format->inFrameHeight);
    // With the reference disabled those places hold dummies, which have no height fields; writing
    // heights there would damage descriptors the list still runs through.
    if (JORV_NSF_REF_FRAME_DISABLED != chObj->nfHwConfig.refFrameConfig) {
        JorvHal_vpdmaSetHeights(at(descSet, JORV_NSF_OFF_PREV_LUMA), height, height);
        const UInt16 chroma = Jorv_nsfReadChromaLines(format->inFrameHeight);
        JorvHal_vpdmaSetHeights(at(descSet, JORV_NSF_OFF_PREV_CHROMA), chroma, chroma);
    }
    // Transfer and frame height are set to the same value, as inDesc does when it builds the
    // descriptor.
    JorvHal_vpdmaSetHeights(at(descSet, JORV_NSF_OFF_IN), height, height);
    return TRLX_SOK;
}
