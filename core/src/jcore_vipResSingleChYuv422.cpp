/*
 * Path choice for the single-channel YUV422 sources (parser port A 8 or 16
 * bit, port B, the secondary input): output by output, the sub-blocks,
 * multiplexer settings and VPDMA channels.
 *
 * Preferences: an unscaled 4:2:2 output from a parser port takes the lower
 * write port without a down-sampler, then Y_UP, then UV_UP; the
 * down-sampler route and RGB888/YUV444 outputs prefer down-sampler 0 (the
 * upper pair); YUV420 prefers the lower set from a parser port and the
 * upper set from the secondary input; YUV422SP_UV has only the lower set.
 */
#include "core/src/jcore_vipResCommon.h"

#include "hal/src/jorvhal_jorv.h"
#include "trlx.h"

namespace {

/* What the source fixes for the whole request. */
struct Source {
    // True for the secondary input. It has no parser behind it, so it gets neither the direct
    // route to a lower write port nor an ancillary output.
    bool secondary;
    // True for parser port A, 8 or 16 bit. It is false for port B and for the secondary input
    // alike, so code that tells the ports apart must first rule out the secondary input.
    bool sideA;
    Int16 cscSrc;
    Int16 scSrc;
    Int16 chrDsSrc;   /* S: an unscaled output's down-sampler source */
};

// Port B is what remains after the two tests, not a case of its own. The caller's switch has
// already refused sources outside the four it knows, so nothing else reaches the last return.
Source sourceOf(Jcore_VipInSrc inSrc)
{
    if (JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT == inSrc) {
        return {true, false, JORVHAL_JORV_VIP_CSC_MUX_SRC_SEC, JORVHAL_JORV_VIP_SC_MUX_SRC_VIP_SEC,
                JORVHAL_JORV_VIP_CHRDS_MUX_SRC_SEC};
    }
    if (0u != Jcore_vipResIsInSrcPortA(inSrc)) {
        return {false, true, JORVHAL_JORV_VIP_CSC_MUX_SRC_VIP_PORTA_422, JORVHAL_JORV_VIP_SC_MUX_SRC_VIP_PORTA,
                JORVHAL_JORV_VIP_CHRDS_MUX_SRC_VIP_PORTA};
    }
    return {false, false, JORVHAL_JORV_VIP_CSC_MUX_SRC_VIP_PORTB_422, JORVHAL_JORV_VIP_SC_MUX_SRC_VIP_PORTB,
            JORVHAL_JORV_VIP_CHRDS_MUX_SRC_VIP_PORTB};
}

UInt32 vipOf(const Jcore_VipResObj *pObj)
{
    return static_cast<UInt32>(pObj->resParams.vipInstId);
}

/* The scaler for a scaled output, taken once per request; returns the
 * output's down-sampler source through dsSrc. */
Int32 scalerStep(Jcore_VipResObj *pObj, const Source &src, UInt32 scEnable, Int16 *dsSrc)
{
    if (0u == scEnable) {
        *dsSrc = src.chrDsSrc;
        return JORV_SOK;
    }
    *dsSrc = JORVHAL_JORV_VIP_CHRDS_MUX_SRC_SC;
    // The handle marks the scaler as taken by an earlier output of this request. That output has
    // already set scSrc, which depends on the source alone and so suits this output too.
    if (NULL != pObj->resInfo.scHalHandle) {
        return JORV_SOK;
    }
    const Int32 status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_SC);
    pObj->resInfo.scHalHandle = gJcore_vipResCommonObj.scHandle[vipOf(pObj)];
    pObj->muxInfo.scSrc = src.scSrc;
    return status;
}

// Tries the routes in order of preference. On the direct route a refused write port is no error,
// only the reason to try the next one; once a port is taken, a refused down-sampler ends the
// request.
Int32 yuv422Output(Jcore_VipResObj *pObj, UInt32 outId, const Source &src, UInt32 scEnable)
{
    Jcore_VipMuxInfo &m = pObj->muxInfo;
    if ((0u == scEnable) && !src.secondary) {
        /* Direct route: a parser's stream through a lower write port. */
        if (JORV_SOK == Jcore_vipResAlloc(pObj, src.sideA ? JCORE_VIP_RES_Y_LOW : JCORE_VIP_RES_UV_LOW)) {
            m.rgbOutLoSel = 0;
            // With multiChSel at 1 the lower port carries the parser's stream directly, which is
            // why the MULT_PORT channels are described. Outputs that reach the lower ports through
            // down-sampler 1 set it to 0.
            m.multiChSel = 1;
            Jcore_vipResSetVpdma(pObj, outId, 1u,
                                 src.sideA ? JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC0
                                           : JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC0,
                                 JORVHAL_VPDMA_CHANDT_YC422, 0u, JORVHAL_VPDMA_CHANDT_YC422);
            return JORV_SOK;
        }
        if (JORV_SOK == Jcore_vipResAlloc(pObj, JCORE_VIP_RES_Y_UP)) {
            // The upper ports are reached through a down-sampler, so Y_UP needs number 0 even
            // though it is bypassed. The last argument is 0 because the write port is already held
            // and the pair must not be requested.
            if (0 != Jcore_vipResAllocChrDs(pObj, 0, 0u)) {
                return TRLX_EFAIL;
            }
            m.chrDsSrc[0] = src.chrDsSrc;
            m.chrDsBypass[0] = 1;
            m.rgbOutHiSel = 0;
            Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA, JORVHAL_VPDMA_CHANDT_YC422,
                                 0u, JORVHAL_VPDMA_CHANDT_YC422);
            return JORV_SOK;
        }
        const Int32 status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_UV_UP);
        if (JORV_SOK != status) {
            return status;
        }
        // UV_UP belongs to down-sampler 1 as Y_UP does to 0, so another number would not feed this
        // port.
        if (1 != Jcore_vipResAllocChrDs(pObj, 1, 0u)) {
            return TRLX_EFAIL;
        }
        m.chrDsSrc[1] = src.chrDsSrc;
        m.chrDsBypass[0] = 1;
        m.chrDsBypass[1] = 1;
        m.rgbOutHiSel = 0;
        Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_CHROMA, JORVHAL_VPDMA_CHANDT_YC422, 0u,
                             JORVHAL_VPDMA_CHANDT_YC422);
        return JORV_SOK;
    }

    /* Down-sampler route, the down-sampler bypassed. */
    const Int32 id = Jcore_vipResAllocChrDs(pObj, -1, 0u);
    if (id < 0) {
        return TRLX_EFAIL;
    }
    Int16 dsSrc;
    Int32 status = scalerStep(pObj, src, scEnable, &dsSrc);
    m.chrDsSrc[id] = dsSrc;
    m.rgbOutHiSel = 0;
    m.chrDsBypass[0] = 1;
    if (0 == id) {
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_Y_UP);
        Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA, JORVHAL_VPDMA_CHANDT_YC422, 0u,
                             JORVHAL_VPDMA_CHANDT_YC422);
    } else {
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_UV_UP);
        m.chrDsBypass[1] = 1;
        Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_CHROMA, JORVHAL_VPDMA_CHANDT_YC422, 0u,
                             JORVHAL_VPDMA_CHANDT_YC422);
    }
    return status;
}

// Luma and chroma leave on two channels, so the down-sampler is requested together with its write
// pair.
Int32 yuv420Output(Jcore_VipResObj *pObj, UInt32 outId, const Source &src, UInt32 scEnable)
{
    Jcore_VipMuxInfo &m = pObj->muxInfo;
    Int32 id;
    if (src.secondary) {
        id = Jcore_vipResAllocChrDs(pObj, -1, 1u);
    } else {
        // Down-samplers 1 and 0 are asked for by number because -1 would try 0 first. That keeps
        // the upper set free for later outputs as long as the lower one is available.
        id = Jcore_vipResAllocChrDs(pObj, 1, 1u);
        if (id < 0) {
            id = Jcore_vipResAllocChrDs(pObj, 0, 1u);
        }
    }
    if (id < 0) {
        return TRLX_EFAIL;
    }
    Int16 dsSrc;
    const Int32 status = scalerStep(pObj, src, scEnable, &dsSrc);
    m.chrDsSrc[id] = dsSrc;
    m.chrDsBypass[id] = 0;
    if (0 == id) {
        m.rgbOutHiSel = 0;
        m.chrDsBypass[1] = 0;
        Jcore_vipResSetVpdma(pObj, outId, 2u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA, JORVHAL_VPDMA_CHANDT_Y420,
                             JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_CHROMA, JORVHAL_VPDMA_CHANDT_C420);
    } else {
        m.rgbOutLoSel = 0;
        m.multiChSel = 0;
        Jcore_vipResSetVpdma(pObj, outId, 2u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_LUMA, JORVHAL_VPDMA_CHANDT_Y420,
                             JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_CHROMA, JORVHAL_VPDMA_CHANDT_C420);
    }
    return status;
}

// 4:2:2 semi-planar keeps all chroma lines, so down-sampler 1 is bypassed, but the split into luma
// and chroma still needs the whole lower write pair. There is no fallback to down-sampler 0.
Int32 yuv422SpOutput(Jcore_VipResObj *pObj, UInt32 outId, const Source &src, UInt32 scEnable)
{
    Jcore_VipMuxInfo &m = pObj->muxInfo;
    if (1 != Jcore_vipResAllocChrDs(pObj, 1, 1u)) {
        return TRLX_EFAIL;
    }
    Int16 dsSrc;
    const Int32 status = scalerStep(pObj, src, scEnable, &dsSrc);
    m.chrDsSrc[1] = dsSrc;
    m.chrDsBypass[1] = 1;
    m.rgbOutLoSel = 0;
    m.multiChSel = 0;
    Jcore_vipResSetVpdma(pObj, outId, 2u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_LUMA, JORVHAL_VPDMA_CHANDT_Y422,
                         JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_CHROMA, JORVHAL_VPDMA_CHANDT_C422);
    return status;
}

// Serves RGB888 and YUV444 through the converter. RGB888 converts with the Y2R mode; YUV444 passes
// with the converter bypassed and is described on the same RGB channel and data type.
Int32 rgbOutput(Jcore_VipResObj *pObj, UInt32 outId, const Source &src, UInt32 format, UInt32 scEnable)
{
    Jcore_VipMuxInfo &m = pObj->muxInfo;
    /* Never scaled. One converter serves one such output: a second would be
     * described on the same channel and hold the converter twice. */
    if ((0u != scEnable) || (NULL != pObj->resInfo.cscHalHandle)) {
        return TRLX_EFAIL;
    }
    pObj->resInfo.cscHalHandle = gJcore_vipResCommonObj.cscHandle[vipOf(pObj)];
    const bool rgb = (JCORE_VIP_OUT_FORMAT_RGB888 == format);
    pObj->cscConfig.bypass = rgb ? 0u : 1u;
    pObj->cscConfig.mode = rgb ? JORV_CSC_MODE_HDTV_GRAPHICS_Y2R : JORV_CSC_MODE_NONE;
    pObj->cscConfig.coeff = NULL;
    m.cscSrc = src.cscSrc;
    Int32 status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_CSC);

    // Taken for its write pair: the pixels come from the converter, so the down-sampler's own
    // source is set to disabled below.
    const Int32 id = Jcore_vipResAllocChrDs(pObj, -1, 1u);
    if (id < 0) {
        return TRLX_EFAIL;
    }
    m.chrDsSrc[id] = JORVHAL_JORV_VIP_CHRDS_MUX_SRC_DISABLED;
    m.chrDsBypass[id] = 0;
    if (0 == id) {
        // The upper pair gets its RGB through the multiplexer that rgbSrc switches between
        // converter and compositor. The compositor source allocates this same sub-block, so the
        // two users meet in the allocator.
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_COMP_RGB);
        m.rgbSrc = JORVHAL_JORV_VIP_RGB_MUX_SRC_CSC;
        m.chrDsBypass[1] = 0;
        m.rgbOutHiSel = 1;
        Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_RGB, JORVHAL_VPDMA_CHANDT_RGB888, 0u,
                             JORVHAL_VPDMA_CHANDT_RGB888);
    } else {
        m.rgbOutLoSel = 1;
        // Zero here because the RGB comes from the converter; the RGB888 chooser sets 1 for RGB
        // straight from parser port A.
        m.multiChSel = 0;
        Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_RGB, JORVHAL_VPDMA_CHANDT_RGB888, 0u,
                             JORVHAL_VPDMA_CHANDT_RGB888);
    }
    return status;
}

Int32 ancOutput(Jcore_VipResObj *pObj, UInt32 outId, const Source &src, UInt32 scEnable)
{
    // The secondary input must be refused before sideA is read, since sideA is false for it and
    // would select port B.
    if (src.secondary || (0u != scEnable)) {
        return TRLX_EFAIL;
    }
    const Int32 status =
        Jcore_vipResAlloc(pObj, src.sideA ? JCORE_VIP_RES_PARSER_PORT_A_ANC : JCORE_VIP_RES_PARSER_PORT_B_ANC);
    Jcore_vipResSetVpdma(pObj, outId, 1u,
                         src.sideA ? JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC0 : JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC0,
                         JORVHAL_VPDMA_CHANDT_ANC, 0u, JORVHAL_VPDMA_CHANDT_ANC);
    return status;
}

} // namespace

// Takes the input blocks, then hands the outputs one by one to the helper of their format.
// Jcore_vipResAllocPath calls it with the lock held and the path object reset, and releases
// whatever is held when the result is not JORV_SOK.
Int32 Jcore_vipResAllocSingleChYuv422Path(Jcore_VipResObj *pObj)
{
    const Jcore_VipResAllocParams *p = &pObj->resParams;
    const UInt32 vip = vipOf(pObj);
    Int32 status;
    switch (p->inSrc) {
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT:
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_A);
        pObj->resInfo.vipHalHandle = gJcore_vipResCommonObj.vipHandle[vip][0];
        break;
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT:
        /* 16 bits on port A occupy both parser ports. */
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_A);
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_B);
        pObj->resInfo.vipHalHandle = gJcore_vipResCommonObj.vipHandle[vip][0];
        break;
    case JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT:
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_B);
        // Index 1 is parser port B; both port A sources use index 0. The secondary input leaves
        // the handle as it was, having no parser port.
        pObj->resInfo.vipHalHandle = gJcore_vipResCommonObj.vipHandle[vip][1];
        break;
    case JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT:
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_SEC_422);
        break;
    default:
        return TRLX_EFAIL;
    }
    // Outputs are not tried when an input block was refused. The same status variable is reused by
    // the loop, so a failure must not pass this point.
    if (JORV_SOK != status) {
        return status;
    }

    const Source src = sourceOf(p->inSrc);
    // Earlier outputs get the first pick of ports and down-samplers, so the order of outParams can
    // change the routes. With no outputs the function returns JORV_SOK holding the input blocks
    // alone.
    for (UInt32 outId = 0u; outId < p->numOutParams; outId++) {
        const Jcore_VipOutParams &o = p->outParams[outId];
        switch (o.format) {
        case JCORE_VIP_OUT_FORMAT_YUV422:
            status = yuv422Output(pObj, outId, src, o.scEnable);
            break;
        case JCORE_VIP_OUT_FORMAT_YUV420:
            status = yuv420Output(pObj, outId, src, o.scEnable);
            break;
        case JCORE_VIP_OUT_FORMAT_YUV422SP_UV:
            status = yuv422SpOutput(pObj, outId, src, o.scEnable);
            break;
        case JCORE_VIP_OUT_FORMAT_RGB888:
        case JCORE_VIP_OUT_FORMAT_YUV444:
            status = rgbOutput(pObj, outId, src, o.format, o.scEnable);
            break;
        case JCORE_VIP_OUT_FORMAT_ANC:
            status = ancOutput(pObj, outId, src, o.scEnable);
            break;
        default:
            status = TRLX_EFAIL;
            break;
        }
        if (JORV_SOK != status) {
            return status;
        }
    }
    return JORV_SOK;
}
