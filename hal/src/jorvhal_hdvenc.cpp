/*
 * HD video encoder module (HDMI and DVO2 encoders).
 */
#include "hal/src/jorvhal_hdvenc.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "tarnos/tarnos.h"

namespace {

/* instId of an object that no table entry created: never found by open. */
constexpr UInt32 HDVENC_INST_NONE = 0xFFFFFFFFu;

/* Timing values of the analog side and of the on-screen-display side. */
constexpr UInt16 HDVENC_CH0_SCALE = 0xC77u;
// Channel 0 has its own scale, shift and blank level, while the CH12 values serve both channel 1
// and channel 2. hdVencComputeImage copies them into the analog record and JorvHal_hdVencSetConfig
// packs one register per channel, CFG7 to CFG9.
constexpr UInt16 HDVENC_CH0_SHIFT = 0xC0u;
constexpr UInt16 HDVENC_CH0_BLANK = 0x1B6u;
constexpr UInt16 HDVENC_CH12_SCALE = 0xC30u;
constexpr UInt16 HDVENC_CH12_SHIFT = 0xC0u;
constexpr UInt16 HDVENC_CH12_BLANK = 0x1C0u;
constexpr UInt16 HDVENC_CLAMP_PERIOD = 0x84u;
constexpr UInt16 HDVENC_SYNC_HIGH_AMP = 0x338u;
constexpr UInt16 HDVENC_SYNC_LOW_AMP = 0x38u;
/* numActivePixels counts 8 more than the picture width. */
constexpr UInt32 HDVENC_ACTIVE_PIXEL_EXTRA = 8u;
/* hbiPixelEnd ends 3 pixels before the active picture. */
constexpr UInt32 HDVENC_HBI_END_LEAD = 3u;
/* The OSD side's last non-active pixel leads the first active pixel. */
constexpr UInt32 HDVENC_OSD_LEAD_DIGITAL = 8u;
// The lead is subtracted from the first active pixel to give lastNonActivePixelInLine. For 1080p60
// the analog instance has 44 + 148 = 192 as its first pixel and stores 187; a digital instance
// with embedded syncs has 280 and stores 272.
constexpr UInt32 HDVENC_OSD_LEAD_ANALOG = 5u;
/* OSD field-toggle starts of a custom timing. */
constexpr UInt32 HDVENC_CUSTOM_OSD_FID_ST = 4u;

/* Largest values of the register fields a timing lands in. */
constexpr UInt32 HDVENC_FIELD12_MAX = 0xFFFu;
// Horizontal and vertical sync lengths go into the third field of timWord, so custom timings hold
// them to this tighter limit than the other values.
constexpr UInt32 HDVENC_FIELD8_MAX = 0xFFu;
/* Brightness is the 12-bit two's-complement offset of the converter. */
constexpr UInt32 HDVENC_BRIGHTNESS_FIELD_MASK = 0xFFFu;

/* Mode table. Vertical values are per field for interlaced standards; the
 * display mode is the encoder's timing class, not the picture size. */
#define HDVENC_ROW(std, w, h, sf, fps, hfp, hbp, hs, vfp, vbp, vs, dm, st1, st2)          \
    {                                                                                     \
        {(std), (w), (h), (sf), 0u, (fps), (hfp), (hbp), (hs), (vfp), (vbp), (vs), {0u, 0u, 0u, 0u}}, \
            (dm), (st1), (st2)                                                            \
    }
constexpr UInt32 SF_P = TRLX_SF_PROGRESSIVE;
constexpr UInt32 SF_I = TRLX_SF_INTERLACED;

// hdVencFindStd searches these rows by standard, and set-mode uses them without the range checks
// that a custom timing gets, so a new row must already fit the register fields. The array size
// must match the number of rows: a larger size would leave zero-filled rows that the search still
// compares. For interlaced rows the rate is in frames: 1080i60 has 2200 pixels by 1125 lines at 30
// per second.
const HdVenc_StdModeInfo HdVencStdModeInfo[JORVHAL_HDVENC_NUM_STD_MODES] = {
    HDVENC_ROW(TRLX_STD_1080P_60, 1920, 1080, SF_P, 60, 88, 148, 44, 4, 36, 5, JORVHAL_HDVENC_DMODE_720P, 8, 0),
    HDVENC_ROW(TRLX_STD_1080P_50, 1920, 1080, SF_P, 50, 528, 148, 44, 4, 36, 5, JORVHAL_HDVENC_DMODE_720P, 7, 0),
    HDVENC_ROW(TRLX_STD_1080P_30, 1920, 1080, SF_P, 30, 88, 148, 44, 4, 36, 5, JORVHAL_HDVENC_DMODE_720P, 4, 0),
    HDVENC_ROW(TRLX_STD_720P_60, 1280, 720, SF_P, 60, 110, 220, 40, 5, 20, 5, JORVHAL_HDVENC_DMODE_720P, 6, 0),
    HDVENC_ROW(TRLX_STD_720P_50, 1280, 720, SF_P, 50, 440, 220, 40, 5, 20, 5, JORVHAL_HDVENC_DMODE_720P, 5, 0),
    HDVENC_ROW(TRLX_STD_XGA_60, 1024, 768, SF_P, 60, 24, 160, 136, 3, 29, 6, JORVHAL_HDVENC_DMODE_480P, 6, 0),
    HDVENC_ROW(TRLX_STD_XGA_75, 1024, 768, SF_P, 75, 16, 176, 96, 1, 28, 3, JORVHAL_HDVENC_DMODE_480P, 8, 0),
    HDVENC_ROW(TRLX_STD_SXGA_60, 1280, 1024, SF_P, 60, 48, 248, 112, 1, 38, 3, JORVHAL_HDVENC_DMODE_480P, 8, 0),
    HDVENC_ROW(TRLX_STD_SXGA_75, 1280, 1024, SF_P, 75, 16, 248, 144, 1, 38, 3, JORVHAL_HDVENC_DMODE_480P, 10, 0),
    HDVENC_ROW(TRLX_STD_UXGA_60, 1600, 1200, SF_P, 60, 64, 304, 192, 1, 46, 3, JORVHAL_HDVENC_DMODE_480P, 9, 0),
    HDVENC_ROW(TRLX_STD_1080I_60, 1920, 1080, SF_I, 30, 88, 148, 44, 2, 15, 5, JORVHAL_HDVENC_DMODE_1080I, 4, 4),
    HDVENC_ROW(TRLX_STD_1080I_50, 1920, 1080, SF_I, 25, 528, 148, 44, 2, 15, 5, JORVHAL_HDVENC_DMODE_1080I, 4, 4),
    HDVENC_ROW(TRLX_STD_480P, 720, 480, SF_P, 60, 16, 60, 62, 9, 30, 6, JORVHAL_HDVENC_DMODE_480P, 4, 4),
    HDVENC_ROW(TRLX_STD_576P, 720, 576, SF_P, 50, 12, 68, 64, 5, 39, 5, JORVHAL_HDVENC_DMODE_576P, 4, 4),
};
#undef HDVENC_ROW

/* Output CSC sets, indexed by JorvHal_HdVencCscMode. RGB-to-YUV sets take
 * G, B, R in their columns; their first row yields Y. */
const JorvHal_HdVencCscCoeff CscUnitCoeff = {{0x400, 0, 0, 0, 0x400, 0, 0, 0, 0x400}, {0, 0, 0}};

// 0x400 stands for one, as in CscUnitCoeff, and negative factors are 13-bit two's complement. In
// the HDTV graphics RGB-to-YUV set the second row is 0x1EA5, 0x1C2, 0x1F99, or -347, 450, -103. It
// sums to zero, so grey input gives just the 0x200 offset. Keep that sum at zero when changing a
// chroma row.
const JorvHal_HdVencCscCoeff CscDefaultCoeff[JORVHAL_HDVENC_CSC_NUM_MODE] = {
    /* SDTV video RGB to YUV */
    {{0x259, 0x75, 0x132, 0x1EA5, 0x20B, 0x1F50, 0x1E4A, 0x1FAB, 0x20B}, {0x0, 0x200, 0x200}},
    /* SDTV video YUV to RGB */
    {{0x400, 0x1EA7, 0x1D35, 0x400, 0x6EF, 0x1FFE, 0x400, 0x0, 0x57D}, {0x210, 0xC88, 0xD40}},
    /* SDTV graphics RGB to YUV */
    {{0x204, 0x64, 0x107, 0x1ED6, 0x1C2, 0x1F68, 0x1E87, 0x1FB7, 0x1C2}, {0x40, 0x200, 0x200}},
    /* SDTV graphics YUV to RGB */
    {{0x4A8, 0x1E6F, 0x1CBF, 0x4A8, 0x812, 0x1FFF, 0x4A8, 0x1FFE, 0x662}, {0x220, 0xBAC, 0xC84}},
    /* HDTV video RGB to YUV */
    {{0x2DC, 0x4A, 0xDA, 0x1E6C, 0x20C, 0x1F88, 0x1E24, 0x1FD0, 0x20C}, {0x0, 0x200, 0x200}},
    /* HDTV video YUV to RGB */
    {{0x400, 0x1F45, 0x1E2B, 0x400, 0x742, 0x0, 0x400, 0x0, 0x629}, {0x148, 0xC60, 0xCEC}},
    /* HDTV graphics RGB to YUV */
    {{0x275, 0x3F, 0xBB, 0x1EA5, 0x1C2, 0x1F99, 0x1E67, 0x1FD7, 0x1C2}, {0x40, 0x200, 0x200}},
    /* HDTV graphics YUV to RGB */
    {{0x4A8, 0x1F26, 0x1DDE, 0x4A8, 0x873, 0x0, 0x4A8, 0x0, 0x72C}, {0x134, 0xB7C, 0xC20}},
};

/* Default configuration: set-mode takes its (zero) pulse-insertion and VBI
 * settings; every other sub-record is overwritten field by field. */
const JorvHal_HdVencConfig gHdVencDefCfg = {};

// Handles are pointers into this array. Slots are filled in the order of the init table, not by
// instId, so an index here says nothing about which instance it holds; compare instId instead.
HdVenc_Obj HdVencObj[JORVHAL_HDVENC_MAX_INST];

/* Working image of set-mode (the display controller serialises calls). */
JorvHal_HdVencConfig HdVencImage;

// Turns a handle back into its object and checks only that it points into HdVencObj. It does not
// ask whether the object is open, which is why JorvHal_hdvencInit can call the stop function on an
// object nobody has opened yet.
HdVenc_Obj *hdVencObj(JorvHal_Handle handle)
{
    JORV_assert((NULL != handle));
    HdVenc_Obj *obj = static_cast<HdVenc_Obj *>(handle);
    /* Only this module's own objects are handles. */
    JORV_assert((obj >= &HdVencObj[0]));
    JORV_assert((obj < &HdVencObj[JORVHAL_HDVENC_MAX_INST]));
    return obj;
}

// Register addresses are computed from the object's own base, so the same code drives each
// instance. regsOvly must be set before any function that writes a register is called.
UInt32 cfgAddr(const HdVenc_Obj *obj, UInt32 n) { return obj->regsOvly + JORVHAL_HDVENC_CFG_OFFSET(n); }

void cfgWrite(const HdVenc_Obj *obj, UInt32 n, UInt32 value) { Jorv_regWrite32(cfgAddr(obj, n), value); }

// Packs the common layout of the timing registers. The third field is narrower than the first two,
// so a value too wide for it is split by the caller, with its upper part placed in CFG13 or CFG17.
UInt32 timWord(UInt32 a, UInt32 b, UInt32 c)
{
    return JorvHal_HdVencTimA::put(a) | JorvHal_HdVencTimB::put(b) | JorvHal_HdVencTimC::put(c);
}

// Callers may pass any non-zero value as true. Reducing it to 1 matters for single-bit fields: a 2
// passed straight to put would not set the intended bit.
UInt32 flag(UInt32 v) { return (0u != v) ? 1u : 0u; }

/* Two CSC coefficients in one register. */
UInt32 hdVencMakeCscReg(UInt16 first, UInt16 second)
{
    return JorvHal_HdVencCscLo::put(first) | JorvHal_HdVencCscHi::put(second);
}

// Loads the converter from cfg->cscCoefficients if that is set, otherwise from the default set
// that cscMode selects. The configuration is passed separately from the object so that
// hdVencSetBrightness can program a temporary matrix without storing it.
void hdVencProgramCscCoeff(const HdVenc_Obj *obj, const HdVenc_OutputCfg *cfg)
{
    const JorvHal_HdVencCscCoeff *coeff = cfg->cscCoefficients;
    if (NULL == coeff) {
        JORV_assert((cfg->cscMode >= 0));
        // cscMode is used as an array index below, so it must lie within the table. The check is
        // skipped when explicit coefficients are given, because the mode is then not used.
        JORV_assert((static_cast<UInt32>(cfg->cscMode) < JORVHAL_HDVENC_CSC_NUM_MODE));
        coeff = &CscDefaultCoeff[cfg->cscMode];
    }
    // The nine factors are packed row by row in pairs, which leaves the ninth to share CFG5 with
    // the first offset. These are whole-register writes, so they also replace the peaking bits
    // that JorvHal_hdVencSetConfig adds to CFG5 and CFG6.
    cfgWrite(obj, 1u, hdVencMakeCscReg(coeff->mulCoeff[0], coeff->mulCoeff[1]));
    cfgWrite(obj, 2u, hdVencMakeCscReg(coeff->mulCoeff[2], coeff->mulCoeff[3]));
    cfgWrite(obj, 3u, hdVencMakeCscReg(coeff->mulCoeff[4], coeff->mulCoeff[5]));
    cfgWrite(obj, 4u, hdVencMakeCscReg(coeff->mulCoeff[6], coeff->mulCoeff[7]));
    cfgWrite(obj, 5u, JorvHal_HdVencCfg5Mul8::put(coeff->mulCoeff[8]) | JorvHal_HdVencCfg5Add0::put(coeff->addCoeff[0]));
    cfgWrite(obj, 6u, JorvHal_HdVencCfg6Add1::put(coeff->addCoeff[1]) | JorvHal_HdVencCfg6Add2::put(coeff->addCoeff[2]));
}

/* CFG0 fields of the output stage. */
void hdVencWriteOutputCfg0(const HdVenc_Obj *obj)
{
    // Everything written here comes from the stored outputCfg, so a caller must update the object
    // before calling. The analog and DVO bits are both written for each instance, whichever kind
    // of output it drives.
    const HdVenc_OutputCfg *oc = &obj->outputCfg;
    JORV_assert((0u != obj->regsOvly)); /* (NULL != regsOvly) */
    // RGB output bypasses the converter and YUV output goes through it. Field-ID inversion takes
    // the value 3 rather than 1 because both bits of its field are set together; the other
    // polarities are single flags.
    UInt32 v = JorvHal_HdVencCfg0BypassCsc::put(oc->outColorSpace == JORVHAL_HDVENC_COLORSPACE_RGB ? 1u : 0u) |
               JorvHal_HdVencCfg0YuvOutput::put(oc->outColorSpace == JORVHAL_HDVENC_COLORSPACE_YUV ? 1u : 0u) |
               JorvHal_HdVencCfg0Fmt::put(oc->fmt) | JorvHal_HdVencCfg0DataSource::put(oc->dataSource) |
               JorvHal_HdVencCfg0Dac0PwDn::put(flag(oc->analogCfg.dac0PwDn)) |
               JorvHal_HdVencCfg0Dac1PwDn::put(flag(oc->analogCfg.dac1PwDn)) |
               JorvHal_HdVencCfg0Dac2PwDn::put(flag(oc->analogCfg.dac2PwDn)) |
               JorvHal_HdVencCfg0DacInvert::put(flag(oc->analogCfg.dacInvertData)) |
               JorvHal_HdVencCfg0Dac0RfPdn::put(flag(oc->analogCfg.dac0RfPdn)) |
               JorvHal_HdVencCfg0Dac1RfPdn::put(flag(oc->analogCfg.dac1RfPdn)) |
               JorvHal_HdVencCfg0InvtFid::put((0u != oc->dvoCfg.invtfidPol) ? 3u : 0u) |
               JorvHal_HdVencCfg0InvtVs::put(flag(oc->dvoCfg.invtVsPol)) |
               JorvHal_HdVencCfg0InvtHs::put(flag(oc->dvoCfg.invtHsPol)) |
               JorvHal_HdVencCfg0InvtActs::put(flag(oc->dvoCfg.invtActsPol)) |
               JorvHal_HdVencCfg0AltPixel::put(
                   oc->dvoCfg.decimationMethod == JORVHAL_HDVENC_444TO422_ALTERNATEPIXEL ? 1u : 0u) |
               JorvHal_HdVencCfg0DvoOff::put(flag(oc->dvoCfg.dvoOff));
    // The masked write leaves the CFG0 bits outside the output stage alone, so the display mode
    // and scan format from the last set-config survive a change of output.
    Jorv_regWriteField32(cfgAddr(obj, 0u), JORVHAL_HDVENC_CFG0_OUTPUT_MASK, v);
}

/* Set-output on a copy of the output stage: only an accepted record changes
 * the object. */
Int32 hdVencSetOutput(HdVenc_Obj *obj, const Jorv_DcOutputInfo *output)
{
    // Starting from the current settings carries over the fields that Jorv_DcOutputInfo does not
    // describe, such as decimationMethod and dvoOff, which JorvHal_hdvencInit sets.
    HdVenc_OutputCfg oc = obj->outputCfg;
    Int32 status = TRLX_SOK;

    if (DC_HDVENC_HDCOMP_HANDLE_IDX == obj->instId) {
        oc.analogCfg.dacInvertData = 0u;
        oc.analogCfg.dac0RfPdn = 0u;
        // Each format powers only the converters it needs and powers down the rest: one for
        // composite, two for S-video, three for component. All three flags are written in each
        // case, so nothing is left over from the previous format.
        switch (output->aFmt) {
        case JORV_DC_A_OUTPUT_COMPOSITE:
            oc.fmt = 0u;
            oc.analogCfg.dac0PwDn = 0u;
            oc.analogCfg.dac1PwDn = 1u;
            oc.analogCfg.dac2PwDn = 1u;
            break;
        case JORV_DC_A_OUTPUT_SVIDEO:
            oc.fmt = 1u;
            oc.analogCfg.dac0PwDn = 0u;
            oc.analogCfg.dac1PwDn = 0u;
            oc.analogCfg.dac2PwDn = 1u;
            break;
        case JORV_DC_A_OUTPUT_COMPONENT:
            oc.fmt = 2u;
            oc.analogCfg.dac0PwDn = 0u;
            oc.analogCfg.dac1PwDn = 0u;
            oc.analogCfg.dac2PwDn = 0u;
            break;
        default:
            JORV_ERRPRINT("EINVALID_PARAMS: Unsupported analog output format %u\n", (unsigned)output->aFmt);
            // The error is kept in status instead of being returned at once, so that the data
            // format below is checked and reported too. The object is still unchanged at this
            // point.
            status = TRLX_EINVALID_PARAMS;
            break;
        }
    } else if ((DC_HDVENC_HDMI_HANDLE_IDX == obj->instId) || (DC_HDVENC_DVO2_HANDLE_IDX == obj->instId)) {
        // The format is stored unchanged in fmt, which hdVencFirstActivePixel later compares with
        // the discrete-sync formats. On the analog instance fmt holds 0, 1 or 2 with another
        // meaning, so always check the instance before reading it.
        if (output->dvoFmt < JORV_DC_DVOFMT_MAX) {
            oc.fmt = static_cast<UInt8>(output->dvoFmt);
        } else {
            JORV_ERRPRINT("EINVALID_PARAMS: Unsupported digital output format %u\n", (unsigned)output->dvoFmt);
            status = TRLX_EINVALID_PARAMS;
        }
        oc.dvoCfg.invtfidPol = flag(output->dvoFidPolarity);
        oc.dvoCfg.invtVsPol = flag(output->dvoVsPolarity);
        oc.dvoCfg.invtHsPol = flag(output->dvoHsPolarity);
        oc.dvoCfg.invtActsPol = flag(output->dvoActVidPolarity);
    } else {
        status = TRLX_EINVALID_PARAMS;
    }

    // The data format picks the colour space and the source together. RGB comes straight from the
    // data manager with the converter bypassed, and both YUV formats take the converter's result.
    switch (output->dataFormat) {
    case TRLX_DF_RGB24_888:
        oc.outColorSpace = JORVHAL_HDVENC_COLORSPACE_RGB;
        oc.dataSource = JORVHAL_HDVENC_OUTPUTSRC_DATAMGR;
        break;
    case TRLX_DF_YUV444P:
    case TRLX_DF_YUV422SP_UV:
        oc.outColorSpace = JORVHAL_HDVENC_COLORSPACE_YUV;
        oc.dataSource = JORVHAL_HDVENC_OUTPUTSRC_COLORSPC;
        break;
    default:
        JORV_ERRPRINT("EINVALID_PARAMS: Unsupported data format 0x%x\n", (unsigned)output->dataFormat);
        return TRLX_EINVALID_PARAMS;
    }
    // The same matrix is chosen for RGB output as well, where it is loaded but bypassed. Clearing
    // the pointer makes hdVencProgramCscCoeff use the default table.
    oc.cscMode = JORVHAL_HDVENC_CSCMODE_HDTV_GRAPHICS_R2Y;
    oc.cscCoefficients = NULL;

    if (TRLX_SOK != status) {
        return status;
    }

    // The copy must be stored before the two calls below, since hdVencWriteOutputCfg0 reads it
    // from the object. Timing registers are not touched here, although the first active pixel
    // depends on fmt, so a new digital format reaches the timing only at the next set-mode.
    obj->outputCfg = oc;
    hdVencProgramCscCoeff(obj, &obj->outputCfg);
    hdVencWriteOutputCfg0(obj);
    if (output != &obj->output) {
        obj->output = *output;
    }
    return TRLX_SOK;
}

/* First active pixel of a line as the output stage last set needs it. */
UInt32 hdVencFirstActivePixel(const HdVenc_Obj *obj, const TRLX_ModeInfo *t)
{
    // With embedded syncs the count runs over the whole blanking, while analog and discrete-sync
    // outputs start at the sync pulse and leave out the front porch. For 1080p60 that is 88 + 148
    // + 44 = 280 against 44 + 148 = 192.
    const UInt32 blank = t->hFrontPorch + t->hBackPorch + t->hSyncLen;
    if (DC_HDVENC_HDCOMP_HANDLE_IDX == obj->instId) {
        return t->hSyncLen + t->hBackPorch;
    }
    if ((JORVHAL_HDVENC_DVOFMT_10BIT_TRIPLECHAN_DISCSYNC == obj->outputCfg.fmt) ||
        (JORVHAL_HDVENC_DVOFMT_10BIT_DOUBLECHAN_DISCSYNC == obj->outputCfg.fmt)) {
        /* Discrete syncs: the picture starts after sync and back porch. */
        return t->hSyncLen + t->hBackPorch;
    }
    return blank;
}

UInt32 hdVencOsdLead(const HdVenc_Obj *obj)
{
    return (DC_HDVENC_HDCOMP_HANDLE_IDX == obj->instId) ? HDVENC_OSD_LEAD_ANALOG : HDVENC_OSD_LEAD_DIGITAL;
}

/* A caller-described timing must fit the register fields it lands in, and
 * no value computed from it may wrap below zero. */
bool hdVencCustomTimingValid(const HdVenc_Obj *obj, const TRLX_ModeInfo *t, UInt32 dispMode)
{
    if ((TRLX_SF_PROGRESSIVE != t->scanFormat) && (TRLX_SF_INTERLACED != t->scanFormat)) {
        return false;
    }
    if (dispMode >= JORVHAL_HDVENC_DMODE_INVALID) {
        return false;
    }
    // Each input is bounded on its own before anything is added. Without this a huge porch value
    // could wrap a sum around to a small number and pass the total checks further down.
    const UInt32 inputs[] = {t->width, t->height, t->hFrontPorch, t->hBackPorch,
                             t->hSyncLen, t->vFrontPorch, t->vBackPorch, t->vSyncLen};
    for (UInt32 v : inputs) {
        if (v > HDVENC_FIELD12_MAX) {
            return false;
        }
    }
    /* From here on no sum can overflow 32 bits. */
    if ((0u == t->width) || (0u == t->height)) {
        return false;
    }
    if ((t->hSyncLen > HDVENC_FIELD8_MAX) || (t->vSyncLen > HDVENC_FIELD8_MAX)) {
        return false;
    }
    const UInt32 totalPixels = t->hFrontPorch + t->hBackPorch + t->hSyncLen + t->width;
    const UInt32 s = t->vFrontPorch + t->vBackPorch + t->vSyncLen;
    const bool progressive = (TRLX_SF_PROGRESSIVE == t->scanFormat);
    // These are the same totals that hdVencComputeImage writes, so the two must change together.
    // Interlaced porches and syncs are per field and count twice, plus one line: 1080i60 gives
    // 1080 + 2 * 22 + 1 = 1125.
    const UInt32 totalLines = progressive ? (t->height + s) : (t->height + 2u * s + 1u);
    // The extra 8 pixels are tested separately because numActivePixels has its own field: a width
    // above 4087 would push it past 4095.
    if ((totalPixels > HDVENC_FIELD12_MAX) || (totalLines > HDVENC_FIELD12_MAX) ||
        ((t->width + HDVENC_ACTIVE_PIXEL_EXTRA) > HDVENC_FIELD12_MAX)) {
        return false;
    }
    // hbiPixelEnd is sync plus back porch minus 3, which would wrap to a very large unsigned
    // number if the two added up to less than 3.
    if ((t->hSyncLen + t->hBackPorch) < HDVENC_HBI_END_LEAD) {
        return false;
    }
    // vbiLineEnd0 is computed as s - 2 for progressive and s - 1 for interlaced timings, so s
    // needs at least that many lines to keep it from going below zero.
    if (s < (progressive ? 2u : 1u)) {
        return false;
    }
    // The outcome depends on the instance and its current output format. If sync and back porch
    // add up to 6, the analog instance accepts the timing (6 - 5 = 1), but a discrete-sync digital
    // output refuses it because 6 - 8 is negative.
    if (hdVencFirstActivePixel(obj, t) < hdVencOsdLead(obj)) {
        return false;
    }
    return true;
}

// Returns the first matching row, or NULL if the standard has none. Custom timings do not come
// through here; JorvHal_hdVencSetMode handles them first.
const HdVenc_StdModeInfo *hdVencFindStd(UInt32 standard)
{
    for (const HdVenc_StdModeInfo &row : HdVencStdModeInfo) {
        if (row.mInfo.standard == standard) {
            return &row;
        }
    }
    return NULL;
}

/* Fills the image's timing from T (validated) and the display mode. */
void hdVencComputeImage(const HdVenc_Obj *obj, JorvHal_HdVencConfig *img, const TRLX_ModeInfo *t, UInt32 dispMode,
                        UInt32 osdFidSt1, UInt32 osdFidSt2)
{
    const UInt32 w = t->width;
    const UInt32 h = t->height;
    const UInt32 vfp = t->vFrontPorch;
    const UInt32 vbp = t->vBackPorch;
    const UInt32 vs = t->vSyncLen;
    const UInt32 hs = t->hSyncLen;
    const UInt32 s = vfp + vbp + vs;
    const bool progressive = (TRLX_SF_PROGRESSIVE == t->scanFormat);
    // Line on which the second field's picture starts, also used as the end of its VBI. For
    // 1080i60 it is 540 + 2 * 2 + 2 * (5 + 15) = 584. The value is computed for progressive modes
    // too, since some fields below take it regardless of scan format.
    const UInt32 secondFieldStart = h / 2u + 2u * vfp + 2u * (vs + vbp);

    img->hdVencMode = t->standard;
    img->scanFormat = t->scanFormat;
    img->gammaCoeffs = NULL;
    img->bypass2XUpSampling = 1u;
    img->dispMode = static_cast<JorvHal_HdVDispMode>(dispMode);
    img->bypassGammaCor = 1u;
    img->rdGammaCorMem = 0u;
    img->selfTest = 0u;
    // Resetting the sub-records first means that a field not assigned below is zero instead of a
    // leftover from the previous mode. It also drops pulse-insertion and VBI settings made earlier
    // through JorvHal_hdVencSetConfig, so a caller who wants them must apply them again after
    // set-mode.
    img->analogConfig = gHdVencDefCfg.analogConfig;
    img->dvoConfig = gHdVencDefCfg.dvoConfig;
    img->osdConfig = gHdVencDefCfg.osdConfig;
    img->mvConfig = gHdVencDefCfg.mvConfig;
    img->vbiConfig = gHdVencDefCfg.vbiConfig;

    JorvHal_HdVencAnalogConfig *a = &img->analogConfig;
    JorvHal_HdVencDvoConfig *d = &img->dvoConfig;
    JorvHal_HdVencOsdConfig *o = &img->osdConfig;

    // This field does not select the output colour space in hardware. Those CFG0 bits come from
    // outputCfg through hdVencWriteOutputCfg0.
    a->outColorSpace = JORVHAL_HDVENC_COLORSPACE_YUV;
    a->scale0Coeff = HDVENC_CH0_SCALE;
    a->shift0Coeff = HDVENC_CH0_SHIFT;
    a->blank0Level = HDVENC_CH0_BLANK;
    a->scale1Coeff = HDVENC_CH12_SCALE;
    a->shift1Coeff = HDVENC_CH12_SHIFT;
    a->blank1Level = HDVENC_CH12_BLANK;
    a->scale2Coeff = HDVENC_CH12_SCALE;
    a->shift2Coeff = HDVENC_CH12_SHIFT;
    a->blank2Level = HDVENC_CH12_BLANK;
    a->clampPeriod = HDVENC_CLAMP_PERIOD;
    a->pbPrShifting = 0u;
    a->VencEnableDelayCount = 0u;
    a->syncHighLevelAmp = HDVENC_SYNC_HIGH_AMP;
    a->syncLowLevelAmp = HDVENC_SYNC_LOW_AMP;

    d->jeidaFmt = 0u;
    d->hsStartPixel = 0u;
    d->fidToggleLine0 = 1u;
    // The choice goes by standard and not by scan format, so a custom interlaced timing starts at
    // the beginning of the line.
    d->vsFidLineStart = ((TRLX_STD_1080I_60 == t->standard) || (TRLX_STD_1080I_50 == t->standard))
                            ? JORVHAL_HDVENC_HFLINE_START_LINE_MIDDLE
                            : JORVHAL_HDVENC_HFLINE_START_LINE_BEGINNING;
    o->invtfidPol = 0u;
    o->HbiSignalStartPixel = 0u;
    o->hsStartPixel = 1u;
    o->vsStartLine0 = 1u;

    // For 1080p60 the line is 88 + 148 + 44 + 1920 = 2200 pixels, hbiPixelEnd is 44 + 148 - 3 =
    // 189 and numActivePixels is 1928. The subtraction and the narrowing casts rely on the timing
    // having been validated or taken from the mode table.
    const UInt32 totalPixels = t->hFrontPorch + t->hBackPorch + hs + w;
    a->totalPixelsPerLine = static_cast<UInt16>(totalPixels);
    a->equPulseWidth = static_cast<UInt16>(hs);
    a->hsWidth = static_cast<UInt16>(hs);
    a->hbiPixelEnd = static_cast<UInt16>(hs + t->hBackPorch - HDVENC_HBI_END_LEAD);
    a->numActivePixels = static_cast<UInt16>(w + HDVENC_ACTIVE_PIXEL_EXTRA);
    // The VBI ends one line before activeLineStart0 in both cases. With 1080p60 s is 45, giving 43
    // and a start at 44; with 1080i60 s is 22, giving 21 and a start at 22.
    a->vbiLineEnd0 = static_cast<UInt16>(progressive ? (s - 2u) : (s - 1u));
    a->vbiLineend1 = static_cast<UInt16>(secondFieldStart);

    if (progressive) {
        // For 1080p60 this gives 1125 lines with the last active one at 1124. The OSD side is
        // given one line more than the picture, 1081 instead of 1080. The second-field entries get
        // fixed values because there is no second field.
        a->totalLinesPerFrame = static_cast<UInt16>(h + s);
        a->lastActiveLineFirstField = static_cast<UInt16>(h + s - 1u);
        d->activeVideoLines0 = h;
        o->activeVideoLines0 = static_cast<UInt16>(h + 1u);
        d->activeLineStart1 = 0u;
        d->activeVideoLines1 = 0u;
        d->vsStartLine1 = 1u;
        o->activeVideoLines1 = 0u;
    } else {
        a->totalLinesPerFrame = static_cast<UInt16>(h + 2u * vfp + 2u * (vs + vbp) + 1u);
        a->lastActiveLineFirstField = static_cast<UInt16>(h / 2u + s - 1u);
        d->activeVideoLines0 = h / 2u;
        d->activeVideoLines1 = h / 2u;
        o->activeVideoLines0 = static_cast<UInt16>(h / 2u);
        o->activeVideoLines1 = static_cast<UInt16>(h / 2u);
        d->activeLineStart1 = secondFieldStart;
        d->vsStartLine1 = vbp + vs + (h + s) / 2u;
    }

    const UInt32 lineStart0 = progressive ? (s - 1u) : s;
    d->activeLineStart0 = lineStart0;
    o->activeLineStart0 = static_cast<UInt16>(lineStart0);
    d->activeVideoLineWidth = w;
    o->activeVideoLineWidth = static_cast<UInt16>(w);
    d->hsWidth = hs;
    o->hsWidth = static_cast<UInt16>(hs);
    d->vsStartLine0 = vfp;
    d->vsWidth0 = vs;
    d->vsWidth1 = vs;
    o->vsWidth0 = static_cast<UInt16>(vs);
    o->vsWidth1 = static_cast<UInt16>(vs);

    // For 1080i60 the DVO side toggles at 15 + 5 + 2 * 2 + 540 = 564. The OSD side adds osdFidSt2,
    // here 4, and toggles at 568; osdFidSt1 is its first toggle line directly.
    d->fidToggleLine1 = vbp + vs + 2u * vfp + h / 2u;
    o->fidToggleLine1 = d->fidToggleLine1 + osdFidSt2;
    o->fidToggleLine0 = osdFidSt1;
    o->activeLineStart1 = static_cast<UInt16>(secondFieldStart);
    o->vsStartLine1 = static_cast<UInt16>((h + s - 1u) / 2u);

    // The position depends on outputCfg.fmt, so the wanted output must be set before the mode. The
    // subtraction cannot go below zero for a custom timing because hdVencCustomTimingValid has
    // tested the same difference.
    const UInt32 first = hdVencFirstActivePixel(obj, t);
    d->firstActivePixelLine = first;
    o->lastNonActivePixelInLine = static_cast<UInt16>(first - hdVencOsdLead(obj));
}

// Brightness is added by the colour converter, which is free for this only when the output is RGB.
// Both conditions are checked before anything is written; if both fail, the out-of-range error is
// the one returned.
Int32 hdVencSetBrightness(const HdVenc_Obj *obj, Int32 level)
{
    Int32 status = TRLX_SOK;
    JORV_assert((0u != obj->regsOvly)); /* (NULL != regsOvly) */

    if (JORVHAL_HDVENC_COLORSPACE_RGB != obj->outputCfg.outColorSpace) {
        JORV_ERRPRINT("Brightness control is not possible when CSC is enabled!!\n");
        status = TRLX_EFAIL;
    }
    if ((level < JORVHAL_HDVENC_BRIGHTNESS_MIN) || (level > JORVHAL_HDVENC_BRIGHTNESS_MAX)) {
        JORV_ERRPRINT("Brightness level out of range!!\n");
        status = TRLX_EOUT_OF_RANGE;
    }
    if (TRLX_SOK == status) {
        /* Identity matrix with the level as offset, used for this programming only. */
        JorvHal_HdVencCscCoeff coeff = CscUnitCoeff;
        // Negative levels are cut to 12 bits in two's complement, so -1 becomes 0xFFF and -16
        // becomes 0xFF0. The same offset goes to all three channels, which shifts brightness
        // without changing colour balance.
        const UInt16 offset = static_cast<UInt16>(static_cast<UInt32>(level) & HDVENC_BRIGHTNESS_FIELD_MASK);
        coeff.addCoeff[0] = offset;
        coeff.addCoeff[1] = offset;
        coeff.addCoeff[2] = offset;
        // The pointer to the local coefficients goes into a copy, because in the object it would
        // dangle after return. The level itself is not stored either, so the next set-output loads
        // the default matrix and sets the bypass again.
        HdVenc_OutputCfg oc = obj->outputCfg;
        oc.cscCoefficients = &coeff;
        // The matrix must be loaded before the bypass is lifted. Set-output leaves an RGB-to-YUV
        // matrix in the converter even for RGB output, and lifting the bypass first would briefly
        // send the picture through it.
        hdVencProgramCscCoeff(obj, &oc);
        /* The converter now carries the offset: no longer bypassed. */
        Jorv_regWriteField32(cfgAddr(obj, 0u), JorvHal_HdVencCfg0BypassCsc::MASK, 0u);
    }
    return status;
}

} // namespace

// Builds one object per table entry, then programs a default output and stops the encoder. It
// wipes all objects, including their open counts, so it must run before the first open and not
// while any handle is in use.
void JorvHal_hdvencInit(UInt32 numInst, const JorvHal_HdVencInstParams *initParams)
{
    JORV_assert((NULL != initParams));
    JORV_assert((numInst <= JORVHAL_HDVENC_MAX_INST));

    memset(HdVencObj, 0, sizeof(HdVencObj));
    // Unused slots need an explicit marker, because after the memset their instId would be 0,
    // which passes as a valid instance number.
    for (HdVenc_Obj &obj : HdVencObj) {
        obj.instId = HDVENC_INST_NONE;
    }

    for (UInt32 instCnt = 0u; instCnt < numInst; instCnt++) {
        const JorvHal_HdVencInstParams *prm = &initParams[instCnt];
        JORV_assert((initParams[instCnt].instId < JORVHAL_HDVENC_MAX_INST));
        JORV_assert((prm->pairedEncCnt <= JORVHAL_VENC_MAX_PAIRED_ENC));
        JORV_assert((0u != prm->baseAddress));
        // Each entry is compared with those before it, which covers each pair once. Two objects on
        // one register block would overwrite each other's settings.
        for (UInt32 k = 0u; k < instCnt; k++) {
            /* One object per instance and one instance per register block. */
            JORV_assert((initParams[k].instId != prm->instId));
            JORV_assert((initParams[k].baseAddress != prm->baseAddress));
        }

        HdVenc_Obj *obj = &HdVencObj[instCnt];
        obj->openCnt = 0u;
        obj->instId = prm->instId;
        obj->regsOvly = prm->baseAddress;
        obj->gRegBase = prm->baseAddress + JORVHAL_HDVENC_GAMMA_OFFSET;
        obj->currModeIdx = 0u;
        obj->noOfEncs = prm->pairedEncCnt;
        for (UInt32 i = 0u; i < prm->pairedEncCnt; i++) {
            // Only the ID is filled in. The handle and function pointers stay NULL from the
            // memset, and set-mode, get-mode and ioctl skip an encoder whose pointer is NULL.
            obj->enc[i].encId = prm->encIds[i];
        }

        // Both an analog and a digital format are given because hdVencSetOutput uses only the one
        // that suits the instance. It needs instId and regsOvly, so this must stay after their
        // assignment.
        Jorv_DcOutputInfo defOutput = {};
        defOutput.dvoFmt = JORV_DC_DVOFMT_TRIPLECHAN_EMBSYNC;
        defOutput.aFmt = JORV_DC_A_OUTPUT_COMPONENT;
        defOutput.dataFormat = TRLX_DF_YUV444P;
        obj->outputCfg.dvoCfg.invtfidPol = 0u;
        obj->outputCfg.dvoCfg.invtVsPol = 0u;
        obj->outputCfg.dvoCfg.invtHsPol = 0u;
        obj->outputCfg.dvoCfg.invtActsPol = 0u;
        // The output record has no field for this or for dvoOff, so they must be in the object
        // before hdVencSetOutput copies it.
        obj->outputCfg.dvoCfg.decimationMethod = JORVHAL_HDVENC_444TO422_ALTERNATEPIXEL;
        obj->outputCfg.dvoCfg.dvoOff = 0u;
        (void)hdVencSetOutput(obj, &defOutput);
        (void)JorvHal_hdvencStopVenc(obj);
    }
}

JorvHal_Handle JorvHal_hdvencOpen(UInt32 instId)
{
    // Open and close hold this lock for the rest of the call, so two tasks cannot work on the
    // object's open state at once. The other entry points take no lock.
    Tarnos_MaskLock lock;
    return JorvHal_vencOpenObj(HdVencObj, instId);
}

Int32 JorvHal_hdvencClose(JorvHal_Handle handle)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    Tarnos_MaskLock lock;
    return JorvHal_vencCloseObj(obj);
}

// Picks a timing, computes a full register image from it and programs that, then passes the mode
// on to the paired encoders. The encoder is left stopped, so JorvHal_hdvencStartVenc has to
// follow.
Int32 JorvHal_hdVencSetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    JORV_assert((NULL != mode));

    const TRLX_ModeInfo *t;
    UInt32 dispMode;
    UInt32 osdFidSt1;
    UInt32 osdFidSt2;
    // A custom mode brings its own timing and display mode, while any other standard uses the
    // table and ignores the timing values in the caller's record. Both error returns come before
    // the first register write, so a refused mode leaves the current one in place.
    if (TRLX_STD_CUSTOM == mode->mInfo.standard) {
        t = &mode->mInfo;
        dispMode = mode->mode;
        osdFidSt1 = HDVENC_CUSTOM_OSD_FID_ST;
        osdFidSt2 = HDVENC_CUSTOM_OSD_FID_ST;
        if (!hdVencCustomTimingValid(obj, t, dispMode)) {
            JORV_ERRPRINT("EINVALID_PARAMS: Custom timing out of range\n");
            return TRLX_EINVALID_PARAMS;
        }
    } else {
        const HdVenc_StdModeInfo *row = hdVencFindStd(mode->mInfo.standard);
        if (NULL == row) {
            JORV_ERRPRINT("EFAIL: Standard %u is not supported by this encoder\n", (unsigned)mode->mInfo.standard);
            return TRLX_EFAIL;
        }
        t = &row->mInfo;
        dispMode = row->dispMode;
        osdFidSt1 = row->osdFidSt1;
        osdFidSt2 = row->osdFidSt2;
    }

    // A local copy keeps the values stable while the object is updated, even if the caller's
    // record is the stored obj->mode.
    const TRLX_ModeInfo timing = *t;

    JorvHal_HdVencConfig *img = &HdVencImage;
    *img = obj->vencCfg;
    hdVencComputeImage(obj, img, &timing, dispMode, osdFidSt1, osdFidSt2);

    Jorv_regWriteField32(cfgAddr(obj, 0u), JorvHal_HdVencCfg0DispMode::MASK, JorvHal_HdVencCfg0DispMode::put(dispMode));
    (void)JorvHal_hdVencSetConfig(obj, img);

    // Stored for JorvHal_hdVencGetMode. For a table standard this is the row's timing, not what
    // the caller passed in.
    obj->mode.mode = dispMode;
    obj->mode.mInfo = timing;

    Int32 status = TRLX_SOK;
    for (UInt32 i = 0u; i < obj->noOfEncs; i++) {
        if (NULL != obj->enc[i].setModeEnc) {
            // The paired encoders get the caller's original record. The first failure ends the
            // loop, but this encoder already has the new mode by then, so an error here does not
            // mean that nothing changed.
            status = obj->enc[i].setModeEnc(obj->enc[i].handle, mode);
            if (TRLX_SOK != status) {
                break;
            }
        }
    }
    return status;
}

Int32 JorvHal_hdVencGetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    JORV_assert((NULL != mode));

    // The stored record would overwrite the caller's vencId, so it is saved here and put back
    // before returning, on failure as well.
    const UInt32 vencId = mode->vencId;
    *mode = obj->mode;
    Int32 status = TRLX_SOK;
    for (UInt32 i = 0u; i < obj->noOfEncs; i++) {
        if (NULL != obj->enc[i].getModeEnc) {
            // Each paired encoder answers into a scratch copy, so it can affect the returned
            // status but not the mode the caller receives.
            Jorv_DcModeInfo scratch = obj->mode;
            status = obj->enc[i].getModeEnc(obj->enc[i].handle, &scratch);
            if (TRLX_SOK != status) {
                break;
            }
        }
    }
    mode->vencId = vencId;
    return status;
}

Int32 JorvHal_hdVencSetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    JORV_assert((NULL != output));
    return hdVencSetOutput(obj, output);
}

// Returns the last record that set-output accepted. After init that is the default output, and a
// refused record never shows up here.
void JorvHal_hdVencGetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    JORV_assert((NULL != output));
    *output = obj->output;
}

Int32 JorvHal_hdVencSetConfig(JorvHal_Handle handle, const JorvHal_HdVencConfig *vencCfg)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    JORV_assert((NULL != vencCfg));

    const JorvHal_HdVencAnalogConfig *a = &vencCfg->analogConfig;
    const JorvHal_HdVencDvoConfig *d = &vencCfg->dvoConfig;
    const JorvHal_HdVencOsdConfig *o = &vencCfg->osdConfig;
    const JorvHal_HdVencMvConfig *mv = &vencCfg->mvConfig;

    /* Setting a configuration leaves the encoder stopped. */
    const UInt32 cfg0 = JorvHal_HdVencCfg0DispMode::put(vencCfg->dispMode) |
                        JorvHal_HdVencCfg0Interlaced::put(TRLX_SF_PROGRESSIVE != vencCfg->scanFormat ? 1u : 0u) |
                        JorvHal_HdVencCfg0Bypass2xUpSmp::put(flag(vencCfg->bypass2XUpSampling)) |
                        JorvHal_HdVencCfg0BypassGamma::put(flag(vencCfg->bypassGammaCor)) |
                        JorvHal_HdVencCfg0RdGammaMem::put(flag(vencCfg->rdGammaCorMem)) |
                        JorvHal_HdVencCfg0SelfTest::put(flag(vencCfg->selfTest)) |
                        JorvHal_HdVencCfg0VsFidLineStart::put(d->vsFidLineStart) |
                        JorvHal_HdVencCfg0JeidaFmt::put(flag(d->jeidaFmt)) | JorvHal_HdVencCfg0Enable::put(0u) |
                        JorvHal_HdVencCfg0MacroVision::put(flag(mv->macroVisionEnable));
    // This write clears the enable bit before the timing registers below change, so the encoder
    // does not run on a half-updated timing.
    Jorv_regWriteField32(cfgAddr(obj, 0u), JORVHAL_HDVENC_CFG0_CONFIG_MASK, cfg0);

    /* Peaking rides in the spare bits of the CSC offset registers. */
    const UInt32 peak = mv->peakingValue;
    // CFG5 and CFG6 also hold colour-converter values, so they are read back and extended; a plain
    // write would erase the coefficients. With a peaking value of 0, which set-mode supplies, both
    // registers keep their contents.
    Jorv_regWrite32(cfgAddr(obj, 5u), Jorv_regRead32(cfgAddr(obj, 5u)) |
                                          ((peak & JORVHAL_HDVENC_CFG5_PEAK_HI_MASK) << JORVHAL_HDVENC_CFG5_PEAK_HI_SHIFT));
    Jorv_regWrite32(cfgAddr(obj, 6u), Jorv_regRead32(cfgAddr(obj, 6u)) | (peak << JORVHAL_HDVENC_CFG6_PEAK_SHIFT));

    cfgWrite(obj, 7u, JorvHal_HdVencChScale::put(a->scale0Coeff) | JorvHal_HdVencChShift::put(a->shift0Coeff) |
                          JorvHal_HdVencChBlank::put(a->blank0Level));
    cfgWrite(obj, 8u, JorvHal_HdVencChScale::put(a->scale1Coeff) | JorvHal_HdVencChShift::put(a->shift1Coeff) |
                          JorvHal_HdVencChBlank::put(a->blank1Level));
    cfgWrite(obj, 9u, JorvHal_HdVencChScale::put(a->scale2Coeff) | JorvHal_HdVencChShift::put(a->shift2Coeff) |
                          JorvHal_HdVencChBlank::put(a->blank2Level));

    cfgWrite(obj, 10u, timWord(a->totalPixelsPerLine, a->totalLinesPerFrame, a->clampPeriod));
    cfgWrite(obj, 11u, timWord(a->vbiLineEnd0, a->vbiLineend1, a->equPulseWidth));
    cfgWrite(obj, 12u, timWord(a->hbiPixelEnd, a->numActivePixels, a->hsWidth));
    // The upper parts of pbPrShifting and VencEnableDelayCount sit here because their lower parts,
    // in CFG14 and CFG20, use the narrow third field. Change both places together.
    cfgWrite(obj, 13u, JorvHal_HdVencTimA::put(a->lastActiveLineFirstField) |
                           JorvHal_HdVencTimB::put(o->HbiSignalStartPixel) |
                           JorvHal_HdVencCfg13PbPrHi::put(a->pbPrShifting >> JORVHAL_HDVENC_HI_NIBBLE_SHIFT) |
                           JorvHal_HdVencCfg13DelayHi::put(a->VencEnableDelayCount >> JORVHAL_HDVENC_HI_NIBBLE_SHIFT));
    cfgWrite(obj, 14u, timWord(a->syncHighLevelAmp, a->syncLowLevelAmp, a->pbPrShifting));
    cfgWrite(obj, 15u, timWord(d->firstActivePixelLine, d->activeVideoLineWidth, d->hsWidth));
    // backPorchPeakValue is split in the same way, with the lower part here and the upper part in
    // CFG17.
    cfgWrite(obj, 16u, timWord(d->hsStartPixel, d->activeLineStart0, mv->backPorchPeakValue));
    cfgWrite(obj, 17u, JorvHal_HdVencTimA::put(d->activeLineStart1) | JorvHal_HdVencTimB::put(d->activeVideoLines0) |
                           JorvHal_HdVencCfg17BpPeakHi::put(mv->backPorchPeakValue >> JORVHAL_HDVENC_HI_NIBBLE_SHIFT));
    cfgWrite(obj, 18u, timWord(d->activeVideoLines1, d->vsStartLine0, d->vsWidth0));
    cfgWrite(obj, 19u, timWord(d->vsStartLine1, d->fidToggleLine0, d->vsWidth1));
    cfgWrite(obj, 20u, timWord(d->fidToggleLine1, o->fidToggleLine1, a->VencEnableDelayCount));
    cfgWrite(obj, 21u, timWord(o->lastNonActivePixelInLine, o->activeVideoLineWidth, o->hsWidth));
    cfgWrite(obj, 22u, timWord(o->hsStartPixel, o->activeLineStart0, mv->mv100mvAgcPulseYSection));
    cfgWrite(obj, 23u, timWord(o->activeLineStart1, o->activeVideoLines0, mv->mv450mvAgcPulseXSection));
    cfgWrite(obj, 24u, timWord(o->activeVideoLines1, o->vsStartLine0, o->vsWidth0));
    cfgWrite(obj, 25u, timWord(o->vsStartLine1, o->fidToggleLine0, o->vsWidth1));

    // The configuration may be the object's own record, in which case there is nothing to copy.
    if (vencCfg != &obj->vencCfg) {
        obj->vencCfg = *vencCfg;
    }
    return TRLX_SOK;
}

// Enables this encoder first and then the paired ones, whose result is returned. The timing
// registers must already hold a mode, since nothing here programs them.
Int32 JorvHal_hdvencStartVenc(JorvHal_Handle handle)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    Jorv_regWriteField32(cfgAddr(obj, 0u), JorvHal_HdVencCfg0Enable::MASK, JorvHal_HdVencCfg0Enable::put(1u));
    return Jorv_onChipEncRunEach(obj->enc, obj->noOfEncs, &Jorv_OnChipEncoderOps::startEnc);
}

// The enable bit is cleared before the paired encoders are asked to stop, so this encoder is off
// even if one of them reports an error. The rest of CFG0 is kept, and a later start resumes with
// the same settings.
Int32 JorvHal_hdvencStopVenc(JorvHal_Handle handle)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    Jorv_regWriteField32(cfgAddr(obj, 0u), JorvHal_HdVencCfg0Enable::MASK, 0u);
    return Jorv_onChipEncRunEach(obj->enc, obj->noOfEncs, &Jorv_OnChipEncoderOps::stopEnc);
}

Int32 JorvHal_hdvencResetVenc(JorvHal_Handle handle)
{
    HdVenc_Obj *obj = hdVencObj(handle);
    // Only the register is written. The stored mode, output and configuration stay as they were,
    // so the get functions still report them afterwards.
    cfgWrite(obj, JORVHAL_HDVENC_CFG_TOTAL, 0u);
    return TRLX_SOK;
}

Int32 JorvHal_hdvencIoctl(JorvHal_Handle handle, UInt32 cmd, Ptr args, Ptr cmdStatusArgs)
{
    HdVenc_Obj *obj = hdVencObj(handle);

    if (JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS == cmd) {
        if (NULL == args) {
            JORV_ERRPRINT("EBADARGS: NULL brightness level\n");
            return TRLX_EBADARGS;
        }
        Int32 level;
        // The level is copied out byte by byte, so args does not have to be aligned for an Int32.
        memcpy(&level, args, sizeof(level));
        return hdVencSetBrightness(obj, level);
    }

    /* Other commands belong to the paired encoders. */
    bool handled = false;
    // The command goes to each paired encoder that has a control function, in order, until one
    // fails; those before it have already acted on it. handled separates success from the case
    // where no encoder could take the command at all.
    for (UInt32 i = 0u; i < obj->noOfEncs; i++) {
        if (NULL != obj->enc[i].controlEnc) {
            handled = true;
            const Int32 status = obj->enc[i].controlEnc(obj->enc[i].handle, cmd, args, cmdStatusArgs);
            if (TRLX_SOK != status) {
                return status;
            }
        }
    }
    if (!handled) {
        JORV_ERRPRINT("UNSUPPORTED_CMD: 0x%x\n", (unsigned)cmd);
        return TRLX_EUNSUPPORTED_CMD;
    }
    return TRLX_SOK;
}
