/*
 * Graphics HAL.
 */
#include "hal/src/jorvhal_grpx.h"

#include "common/src/jorv_debug.h"
#include "hal/src/coeffs/jorvhal_coeffTables.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Prepares attribute overlays, region descriptors and error status for three graphics pipelines.
// JorvHal_grpxInit fills a shared table of overlay sizes and offsets and ties each GrpxInfo entry
// to a port; opening then lends that entry out as the handle. The frame and scaler setters write
// directly into overlay memory supplied by the caller, at places taken from the layout constants
// and that table. Region checking and descriptor filling are separate steps, so a caller has to
// check a region before turning it into descriptor parameters.
const JorvHal_GrpxInstParams grpxInstParams[JORVHAL_GRPX_INST_MAX] = {{0u}, {1u}, {2u}};
// One table for the three instances, filled by JorvHal_grpxInit; sizes and offsets are in 32-bit
// words.
JorvHal_GrpxVpdmaOvlyInfo GrpxVpdmaAttrOvly[JORVHAL_GRPX_VPDMA_OVLY_ATTR_MAX];

namespace {

JorvHal_GrpxInstInfo GrpxInfo[JORVHAL_GRPX_INST_MAX];

// Accepts an address that belongs to GrpxInfo and does not read through the pointer, so it can run
// before the handle is used.
Int32 instGrpxCheck(JorvHal_GrpxHandle handle)
{
    for (JorvHal_GrpxInstInfo &o : GrpxInfo) {
        if (handle == &o) {
            return 0;
        }
    }
    return TRLX_EFAIL;
}

/* Coefficients of one direction: groups of eight phases, last tap first. */
void grpxCopyCoeff(UInt16 *dst, const UInt16 *src, UInt32 taps)
{
    // The source holds one row of phases per tap, and the rows are written in reverse. With 5
    // taps, group 0 takes row 4 and group 4 takes row 0, while the phase order inside a row is
    // unchanged. Each value is cut to its low 10 bits.
    for (UInt32 g = 0u; g < taps; g++) {
        const UInt32 tap = taps - 1u - g;
        for (UInt32 ph = 0u; ph < JORVHAL_GRPX_COEFF_PHASES; ph++) {
            dst[g * JORVHAL_GRPX_COEFF_PHASES + ph] = (UInt16)(src[tap * JORVHAL_GRPX_COEFF_PHASES + ph] & JORVHAL_GRPX_COEFF_MASK);
        }
    }
}

// The two special sets have to be sorted out first, because what remains is used directly as an
// index into the downscale table, which takes sets 0 to 3.
const UInt16 *grpxHorzSet(UInt32 set)
{
    if (GRPX_SC_US_SET == set) {
        return &GrpxScHorzUpScaleCoeff[0][0];
    }
    return (GRPX_SC_AF == set) ? &GrpxScHorzAFCoeff[0][0] : &GrpxScHorzDownScaleCoeff[set][0][0];
}
const UInt16 *grpxVertSet(UInt32 set)
{
    if (GRPX_SC_US_SET == set) {
        return &GrpxScVertUpScaleCoeff[0][0];
    }
    return (GRPX_SC_AF == set) ? &GrpxScVertAFCoeff[0][0] : &GrpxScVertDownScaleCoeff[set][0][0];
}

} // namespace

// The ratio is input over output with 11 fractional bits, so 0x800 is 1:1 and smaller values
// enlarge. The comparisons run upwards and each relies on the ones before it. Scaling 1920 to 1280
// gives 0xC00, which is past 0xAAC and below 0x1001, so set 2 is chosen. The downscale set number
// falls as the reduction grows.
UInt32 JorvHal_grpxScSetForRatio(UInt32 r)
{
    if (JORVHAL_GRPX_SC_RATIO_ONE == r) {
        return GRPX_SC_AF;
    }
    if (r < JORVHAL_GRPX_SC_RATIO_ONE) {
        return GRPX_SC_US_SET;
    }
    if (r < 0xAACu) {
        return GRPX_SC_DS_SET_3;
    }
    if (r < 0x1001u) {
        return GRPX_SC_DS_SET_2;
    }
    if (r < 0x1556u) {
        return GRPX_SC_DS_SET_1;
    }
    return (r < 0x2005u) ? (UInt32)GRPX_SC_DS_SET_0 : (UInt32)GRPX_SC_US_SET;
}

Int32 JorvHal_grpxInit(const JorvHal_GrpxInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = grpxInstParams;
    }
    // Each entry is destination, size and offset. The complete overlay of 48 words is the 4 frame
    // words followed by the 44 scaler words, so the scaler entry starts at word 4.
    GrpxVpdmaAttrOvly[JORVHAL_GRPX_VPDMA_OVLY_FRAME_ONLY_ATTR] = {1u, JORVHAL_GRPX_FRAME_ATTR_WORDS, 0u};
    GrpxVpdmaAttrOvly[JORVHAL_GRPX_VPDMA_OVLY_ALL_ATTRS] = {1u, JORVHAL_GRPX_ATTR_OVLY_WORDS, 0u};
    GrpxVpdmaAttrOvly[JORVHAL_GRPX_VPDMA_OVLY_SC_ONLY_ATTR] = {2u, JORVHAL_GRPX_SC_ATTR_WORDS,
                                                               JORVHAL_GRPX_FRAME_ATTR_WORDS};
    for (JorvHal_GrpxInstInfo &o : GrpxInfo) {
        o = JorvHal_GrpxInstInfo{};
        // JORVHAL_GRPX_INST_MAX marks an entry without a port. Clearing alone would leave port 0
        // in each of them.
        o.grpxPort = JORVHAL_GRPX_INST_MAX;
    }
    for (UInt32 portCnt = 0u; portCnt < JORVHAL_GRPX_INST_MAX; portCnt++) {
        // An entry with a port id of 3 or more is skipped and keeps the no-port mark; the others
        // are still set up and the call returns 0.
        JORV_assertOr((initParams[portCnt].portId < JORVHAL_GRPX_INST_MAX), continue);
        GrpxInfo[portCnt].grpxPort = (JorvHal_GrpxInst)initParams[portCnt].portId;
        GrpxInfo[portCnt].ovlyInfo = GrpxVpdmaAttrOvly;
    }
    return 0;
}

// Drops opens and port assignments, so JorvHal_grpxInit has to run again before ports 0 to 2 can
// be opened.
Int32 JorvHal_grpxDeInit(void)
{
    for (JorvHal_GrpxInstInfo &o : GrpxInfo) {
        o.openCnt = 0u;
        o.grpxPort = JORVHAL_GRPX_INST_MAX;
        o.frmAttr = JorvHal_GrpxFrmDispAttr{};
    }
    return 0;
}

JorvHal_GrpxHandle JorvHal_grpxOpen(UInt32 port)
{
    for (JorvHal_GrpxInstInfo &o : GrpxInfo) {
        if ((UInt32)o.grpxPort == port) {
            // Testing and setting openCnt must happen under one lock, or two callers could both
            // find it 0 and receive the same handle. A port has one user at a time; a second open
            // gets NULL.
            Tarnos_MaskLock lock;
            if (0u != o.openCnt) {
                return NULL;
            }
            o.openCnt = 1u;
            return &o;
        }
    }
    return NULL;
}

Int32 JorvHal_grpxClose(JorvHal_GrpxHandle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == instGrpxCheck(handle)), return TRLX_EBADARGS);
    Tarnos_MaskLock lock;
    // Closing a handle that is not open is reported and keeps the unsigned count from wrapping
    // below 0.
    if (0u == handle->openCnt) {
        return TRLX_EFAIL;
    }
    handle->openCnt--;
    if (0u == handle->openCnt) {
        // The next user of the port starts without the previous frame size.
        handle->frmAttr = JorvHal_GrpxFrmDispAttr{};
    }
    return 0;
}

// Writes words 1 and 3 of the overlay and remembers the frame in the handle. The limits are
// checked first, so a refused frame changes neither.
Int32 JorvHal_grpxSetFrameAttr(JorvHal_GrpxHandle handle, const JorvHal_GrpxFrmDispAttr *frmAttr, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == instGrpxCheck(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != frmAttr), return TRLX_EBADARGS);
    JORV_assertOr((NULL != ovlyPtr), return TRLX_EBADARGS);
    const UInt32 width = frmAttr->frameWidth;
    const UInt32 height = frmAttr->frameHeight;
    /* The frame size comes from the host's display mode. */
    if ((width > QELT_JORV_GRPX_FRAME_DISPLAY_ATTRIBUTE_FRAME_WIDTH_MAX) ||
        (height > QELT_JORV_GRPX_FRAME_DISPLAY_ATTRIBUTE_FRAME_HEIGHT_MAX)) {
        JORV_ERRPRINT("EBADARGS: graphics frame %u x %u above the limits\n", (unsigned)width, (unsigned)height);
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 interlaced = (0u != frmAttr->interlacedSrc) ? 1u : 0u;
    UInt32 *w = static_cast<UInt32 *>(ovlyPtr);
    // The overlay takes the height of one field for interlaced output and an even height
    // otherwise: 1080 interlaced gives 540, and 1081 progressive gives 1080.
    const UInt32 dispHeight = (0u != interlaced) ? ((height & 0x1FFFFu) >> 1) : (height & 0xFFFEu);
    w[1] = JorvHal_GrpxFrmHeight::put(dispHeight) | JorvHal_GrpxFrmWidth::put(width);
    // The progressive branch reads w[3] to clear one bit, so the overlay must already hold defined
    // contents.
    w[3] = (0u != interlaced) ? JorvHal_GrpxFrmInterlaced::MASK : JorvHal_GrpxFrmInterlaced::set(w[3], 0u);
    // The handle keeps the full even height, not the halved one: 1080 interlaced stays 1080 here.
    // JorvHal_grpxRegionParamsCheck expects that form, as it halves interlaced heights itself.
    handle->frmAttr.frameHeight = height & ~1u;
    handle->frmAttr.frameWidth = width;
    handle->frmAttr.interlacedSrc = interlaced;
    return 0;
}

// ovlyPtr is the start of the whole attribute overlay, not of its scaler part. Sizes and ratios
// are checked before the first write, so a refusal leaves the overlay as it was.
Int32 JorvHal_grpxSetScParams(JorvHal_GrpxHandle handle, const Jorv_GrpxScParams *scParams, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == instGrpxCheck(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != scParams), return TRLX_EBADARGS);
    JORV_assertOr((NULL != ovlyPtr), return TRLX_EBADARGS);
    const Jorv_GrpxScParams &p = *scParams;
    /* No zero divisor and no size the 16-bit arithmetic would cut. */
    if ((0u == p.inWidth) || (0u == p.inHeight) || (0u == p.outWidth) || (0u == p.outHeight) ||
        (p.inWidth > 0xFFFFu) || (p.inHeight > 0xFFFFu) || (p.outWidth > 0xFFFFu) || (p.outHeight > 0xFFFFu)) {
        JORV_ERRPRINT("Graphics scaler size of 0 or above 65535\n");
        return TRLX_EINVALID_PARAMS;
    }
    // With inputs of at most 65535 the shift by 11 stays within 32 bits. Scaling 720 to 1440 gives
    // 0x400, a half.
    const UInt32 rh = (p.inWidth << 11) / p.outWidth;
    const UInt32 rv = (p.inHeight << 11) / p.outHeight;
    // The field has 15 bits, so a reduction of 16:1, which gives 0x8000, is just too large.
    if ((rh > JORVHAL_GRPX_SC_RATIO_MAX) || (rv > JORVHAL_GRPX_SC_RATIO_MAX)) {
        JORV_ERRPRINT("Graphics scaling ratio above the ratio field\n");
        return TRLX_EINVALID_PARAMS;
    }
    // The table offset is in words, hence the factor 4: word 4 is byte 16. JorvHal_grpxInit must
    // have filled the table, or the scaler data would land on the frame attributes.
    UInt8 *sc = static_cast<UInt8 *>(ovlyPtr) + 4u * GrpxVpdmaAttrOvly[JORVHAL_GRPX_VPDMA_OVLY_SC_ONLY_ATTR].offsetOfAttr;
    const UInt16 *hz;
    const UInt16 *vt;
    // Coefficients from the caller replace the built-in sets in both directions, whatever the
    // ratios are. They must use the row-per-tap order that grpxCopyCoeff reads.
    if (NULL != p.scCoeff) {
        hz = p.scCoeff->hsCoeff;
        vt = p.scCoeff->vsCoeff;
    } else {
        // Each direction chooses its own set, so a region can be enlarged horizontally and reduced
        // vertically.
        hz = grpxHorzSet(JorvHal_grpxScSetForRatio(rh));
        vt = grpxVertSet(JorvHal_grpxScSetForRatio(rv));
    }
    // Offsets count from the scaler part: the horizontal ratio at byte 80 is word 24 of the whole
    // overlay, and the vertical ratio at byte 160 is word 44.
    grpxCopyCoeff(reinterpret_cast<UInt16 *>(sc + JORVHAL_GRPX_SC_HORZ_COEFF_BYTE), hz, JORVHAL_GRPX_HORZ_TAPS);
    grpxCopyCoeff(reinterpret_cast<UInt16 *>(sc + JORVHAL_GRPX_SC_VERT_COEFF_BYTE), vt, JORVHAL_GRPX_VERT_TAPS);
    *reinterpret_cast<UInt32 *>(sc + JORVHAL_GRPX_SC_HORZ_RATIO_BYTE) =
        JorvHal_GrpxScRatio::put(rh) | JorvHal_GrpxScFineOffset::put(p.horFineOffset);
    *reinterpret_cast<UInt32 *>(sc + JORVHAL_GRPX_SC_VERT_RATIO_BYTE) =
        JorvHal_GrpxScRatio::put(rv) | JorvHal_GrpxScFineOffset::put(p.verFineOffset);
    return 0;
}

Int32 JorvHal_grpxGetOvlyInfo(JorvHal_GrpxHandle handle, JorvHal_GrpxVpdmaAttrOvly ovlyType,
                              JorvHal_GrpxVpdmaOvlyInfo *ovlyInfo)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == instGrpxCheck(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != ovlyInfo), return TRLX_EBADARGS);
    // The unsigned cast also catches negative values before the type is used as an index.
    if ((UInt32)ovlyType >= (UInt32)JORVHAL_GRPX_VPDMA_OVLY_ATTR_MAX) {
        return TRLX_EBADARGS;
    }
    *ovlyInfo = handle->ovlyInfo[ovlyType];
    return 0;
}

// Checks that a region, after scaling, ends inside the frame and starts far enough below prevY.
// TRLX_EINVALID_PARAMS means unusable scaler parameters, TRLX_EFAIL a region that does not fit.
Int32 JorvHal_grpxRegionParamsCheck(JorvHal_GrpxHandle handle, const JorvHal_GrpxFrmDispAttr *frmAttr,
                                    const Jorv_GrpxRegionParams *regDispAttr, const Jorv_GrpxScParams *scParams,
                                    UInt32 prevY)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == instGrpxCheck(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != frmAttr), return TRLX_EBADARGS);
    JORV_assertOr((NULL != regDispAttr), return TRLX_EBADARGS);
    const Jorv_GrpxRegionParams &r = *regDispAttr;
    /* 64-bit sums: host sizes and positions cannot wrap past the frame. */
    UInt64 endX = (UInt64)r.regionPosX + r.regionWidth;
    UInt64 endY = (UInt64)r.regionPosY + r.regionHeight;
    UInt32 gap = 0u;
    if (1u == r.scEnable) {
        /* The scaler flag is the host's: a region without scaler parameters is refused. */
        if (NULL == scParams) {
            JORV_ERRPRINT("EBADARGS: scaled region without scaler parameters\n");
            return TRLX_EINVALID_PARAMS;
        }
        const Jorv_GrpxScParams &s = *scParams;
        // Input sizes are divisors below, so zero has to be refused first.
        if ((0u == s.inHeight) || (0u == s.inWidth) || (0u == s.outHeight) || (0u == s.outWidth)) {
            return TRLX_EINVALID_PARAMS;
        }
        // A region that is both first and last takes the scaler's output size as its own.
        // Otherwise it gets its share of the output, rounded to nearest: 101 lines scaled from 480
        // to 720 give (72720 + 240) / 480 = 152.
        const Bool single = ((1u == r.firstRegion) && (1u == r.lastRegion)) ? TRUE : FALSE;
        if (s.outHeight != s.inHeight) {
            // Vertical scaling needs spare lines above a following region: two when shrinking, one
            // when enlarging, none at equal height.
            gap = (s.outHeight < s.inHeight) ? 2u : 1u;
            const UInt64 h = single ? (UInt64)s.outHeight
                                    : ((UInt64)s.outHeight * r.regionHeight + s.inHeight / 2u) / s.inHeight;
            // Replaces the unscaled end with the scaled one plus a margin of 2. At equal heights
            // the earlier sum stands, without a margin.
            endY = h + r.regionPosY + 2u;
        }
        if (s.outWidth != s.inWidth) {
            const UInt64 w = single ? (UInt64)s.outWidth
                                    : ((UInt64)s.outWidth * r.regionWidth + s.inWidth / 2u) / s.inWidth;
            endX = w + r.regionPosX + 2u;
        }
    }
    // The ends are exclusive, so one equal to the frame size still fits. Interlaced frames are
    // compared by field: a height of 1080 allows an end of up to 540.
    if ((endX > frmAttr->frameWidth) || (endY > (UInt64)(frmAttr->frameHeight >> (frmAttr->interlacedSrc & 1u)))) {
        return TRLX_EFAIL;
    }
    // The first region has nothing above it, so prevY is ignored there. With prevY 100 and a gap
    // of 2, the earliest accepted start is 102.
    if ((1u != r.firstRegion) && ((UInt64)r.regionPosY < (UInt64)prevY + gap)) {
        return TRLX_EFAIL;
    }
    return 0;
}

Int32 JorvHal_grpxSetRegionDescParams(JorvHal_GrpxHandle handle, const Jorv_GrpxRegionParams *regParams,
                                      UInt32 lineStride, JorvHal_VpdmaRegionDataDescParams *descParams)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == instGrpxCheck(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != regParams), return TRLX_EBADARGS);
    JORV_assertOr((NULL != descParams), return TRLX_EBADARGS);
    // The descriptor holds the stride in 16 bits, so larger values are refused along with
    // misaligned ones.
    if ((0u != (lineStride % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) || (lineStride > 0xFFFFu)) {
        return TRLX_EINVALID_PARAMS;
    }
    const Jorv_GrpxRegionParams &r = *regParams;
    JorvHal_VpdmaRegionDataDescParams &d = *descParams;
    // Sizes and positions are narrowed to 16 bits without a check here, so they must be in range
    // already.
    d.regionWidth = (UInt16)r.regionWidth;
    d.regionHeight = (UInt16)r.regionHeight;
    d.startX = (UInt16)r.regionPosX;
    d.startY = (UInt16)r.regionPosY;
    d.lineStride = (UInt16)lineStride;
    d.regionPriority = (UInt8)r.dispPriority;
    // A flag is set only by the value 1. A lone scaled region with nothing else enabled gives
    // first, last and scaler, 1 + 2 + 4 = 7.
    d.regionAttr = ((1u == r.firstRegion) ? JORVHAL_GRPX_REGION_FIRST : 0u) |
                   ((1u == r.lastRegion) ? JORVHAL_GRPX_REGION_LAST : 0u) |
                   ((1u == r.scEnable) ? JORVHAL_GRPX_REGION_SCALER : 0u) |
                   ((1u == r.stencilingEnable) ? JORVHAL_GRPX_REGION_STENCIL : 0u) |
                   ((1u == r.bbEnable) ? JORVHAL_GRPX_REGION_BB : 0u) |
                   ((1u == r.transEnable) ? JORVHAL_GRPX_REGION_TRANS : 0u);
    d.bbAlpha = (UInt8)r.bbAlpha;
    d.blendAlpha = (UInt8)r.blendAlpha;
    // Masking to two bits keeps the value in 0 to 3 before the cast to the enum.
    d.blendType = (JorvHal_VpdmaGrpxBlendType)(r.blendType & 3u);
    d.transMask = (JorvHal_VpdmaGrpxTransMask)(r.transType & 3u);
    d.transColor = r.transColorRgb24 & 0xFFFFFFu;
    return 0;
}

Int32 JorvHal_grpxGetIntStatus(JorvHal_GrpxHandle handle, JorvHal_GrpxIntStatus *intStatus)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((0 == instGrpxCheck(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != intStatus), return TRLX_EBADARGS);
    // After JorvHal_grpxDeInit an old handle still passes the address check but has no port; this
    // stops it from selecting a client number outside the pipelines.
    if ((UInt32)handle->grpxPort >= (UInt32)JORVHAL_GRPX_INST_MAX) {
        return TRLX_EBADARGS;
    }
    UInt32 data[4] = {0u, 0u, 0u, 0u};
    // Port 0 reads client 31 and port 2 client 33.
    JorvHal_vpdmaReadClientRegs(JORVHAL_GRPX_VPDMA_CLIENT_BASE + (UInt32)handle->grpxPort, data);
    JorvHal_GrpxIntStatus &s = *intStatus;
    s.vpiDataFlushStatus = JorvHal_GrpxStFlush::get(data[0]);
    s.frameCfgErrorInt = JorvHal_GrpxStFrameCfgErr::get(data[0]);
    s.eolMissingInt = JorvHal_GrpxStEolMissing::get(data[0]);
    s.eofMissingInt = JorvHal_GrpxStEofMissing::get(data[0]);
    s.faultyPosInt = JorvHal_GrpxStFaultyPos::get(data[0]);
    s.faultyRegId = (UInt8)JorvHal_GrpxStFaultyRegId::get(data[0]);
    // Both positions share word 2, horizontal in the upper half and vertical in the lower:
    // 0x00640032 means 100 across and 50 down.
    s.hPosition = (UInt16)JorvHal_GrpxStHPos::get(data[2]);
    s.vPosition = (UInt16)JorvHal_GrpxStVPos::get(data[2]);
    return 0;
}
