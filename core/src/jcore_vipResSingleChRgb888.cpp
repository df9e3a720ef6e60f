/*
 * Path choice for the 24-bit RGB888 sources (parser port A, the compositor
 * input): RGB888 and ancillary outputs pass straight through, the YUV
 * outputs go through the one converter of the request (and, scaled, its one
 * scaler behind the converter) to a chroma down-sampler.
 */
#include "core/src/jcore_vipResCommon.h"

#include "hal/src/jorvhal_jorv.h"
#include "trlx.h"

namespace {

// What the input source decides for the whole request. Jcore_vipResAllocSingleChRgb888Path fills
// it once, before the output loop, and the output helpers read it without changing it.
struct Request {
    bool comp;       /* source 8: the compositor's RGB input */
    Int16 cscSrc;    /* the converter's input when the request takes it */
};

UInt32 vipOf(const Jcore_VipResObj *pObj)
{
    return static_cast<UInt32>(pObj->resParams.vipInstId);
}

// RGB888 goes straight from the source to a pair of write ports: the lower pair for parser port A,
// the upper pair for the compositor. Neither route passes the scaler, so a scaled request is
// refused before this output takes anything.
Int32 rgbOutput(Jcore_VipResObj *pObj, UInt32 outId, const Request &rq, UInt32 scEnable)
{
    Jcore_VipMuxInfo &m = pObj->muxInfo;
    if (0u != scEnable) {
        return TRLX_EFAIL;
    }
    Int32 status;
    if (!rq.comp) {
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_Y_LOW);
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_UV_LOW);
        m.rgbOutLoSel = 1;
        m.multiChSel = 1;
        // RGB888 is packed into one channel, so numCh is 1 and the second channel argument is a
        // filler value.
        Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_RGB, JORVHAL_VPDMA_CHANDT_RGB888, 0u,
                             JORVHAL_VPDMA_CHANDT_RGB888);
    } else {
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_Y_UP);
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_UV_UP);
        // The path function has already written this value for the compositor; rgbOutHiSel is what
        // turns the upper ports to RGB. YUV outputs sent to the upper ports clear it.
        m.rgbSrc = JORVHAL_JORV_VIP_RGB_MUX_SRC_COMP;
        m.rgbOutHiSel = 1;
        Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_RGB, JORVHAL_VPDMA_CHANDT_RGB888, 0u,
                             JORVHAL_VPDMA_CHANDT_RGB888);
    }
    return status;
}

// Ancillary data comes from parser port A alone, so the compositor source is refused along with
// scaling.
Int32 ancOutput(Jcore_VipResObj *pObj, UInt32 outId, const Request &rq, UInt32 scEnable)
{
    if ((0u != scEnable) || rq.comp) {
        return TRLX_EFAIL;
    }
    const Int32 status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_A_ANC);
    Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC0, JORVHAL_VPDMA_CHANDT_ANC, 0u,
                         JORVHAL_VPDMA_CHANDT_ANC);
    return status;
}

/* The request's converter, taken by its first YUV output. */
Int32 converterStage(Jcore_VipResObj *pObj, const Request &rq)
{
    // The handle doubles as the mark that the request holds its converter: a second YUV output
    // returns here and shares the settings below. It must therefore be NULL when a request starts.
    if (NULL != pObj->resInfo.cscHalHandle) {
        return JORV_SOK;
    }
    const Int32 status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_CSC);
    pObj->muxInfo.cscSrc = rq.cscSrc;
    pObj->cscConfig.bypass = 0u;
    pObj->cscConfig.mode = JORV_CSC_MODE_HDTV_GRAPHICS_R2Y;
    pObj->cscConfig.coeff = NULL;
    pObj->resInfo.cscHalHandle = gJcore_vipResCommonObj.cscHandle[vipOf(pObj)];
    return status;
}

/* The request's scaler behind the converter, taken by its first scaled
 * output; the down-sampler source of this output through dsSrc. */
Int32 scalerStage(Jcore_VipResObj *pObj, bool scalerHeld, UInt32 scEnable, Int16 *dsSrc)
{
    // Two scaled outputs share one scaler: the first allocates it and sets its source, the second
    // only gets its down-sampler source. dsSrc is written on either route.
    Int32 status = JORV_SOK;
    if ((0u != scEnable) && !scalerHeld) {
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_SC);
        pObj->muxInfo.scSrc = JORVHAL_JORV_VIP_SC_MUX_SRC_CSC;
        pObj->resInfo.scHalHandle = gJcore_vipResCommonObj.scHandle[vipOf(pObj)];
    }
    *dsSrc = (0u != scEnable) ? JORVHAL_JORV_VIP_CHRDS_MUX_SRC_SC : JORVHAL_JORV_VIP_CHRDS_MUX_SRC_CSC;
    return status;
}

Int32 yuvOutput(Jcore_VipResObj *pObj, UInt32 outId, const Request &rq, UInt32 format, UInt32 scEnable)
{
    Jcore_VipMuxInfo &m = pObj->muxInfo;
    const bool scalerHeld = (NULL != pObj->resInfo.scHalHandle);
    Int32 status = converterStage(pObj, rq);

    Int32 id;
    // The down-sampler comes first because its number decides ports, channels and select fields
    // below. Packed YUV422 needs one write port, allocated later, so it passes 0; the two-channel
    // formats take the write pair along with the down-sampler.
    switch (format) {
    case JCORE_VIP_OUT_FORMAT_YUV422:
        id = Jcore_vipResAllocChrDs(pObj, -1, 0u);
        break;
    case JCORE_VIP_OUT_FORMAT_YUV420:
        id = Jcore_vipResAllocChrDs(pObj, -1, 1u);
        break;
    default: /* JCORE_VIP_OUT_FORMAT_YUV422SP_UV */
        id = (1 == Jcore_vipResAllocChrDs(pObj, 1, 1u)) ? 1 : -1;
        break;
    }
    // The converter may already be held here. Jcore_vipResAllocPath gives it back through
    // Jcore_vipResFreeAll when it sees the failure.
    if (id < 0) {
        return TRLX_EFAIL;
    }
    Int16 dsSrc;
    status |= scalerStage(pObj, scalerHeld, scEnable, &dsSrc);
    m.chrDsSrc[id] = dsSrc;

    // Channel offset of the chosen pair: id 0 gives 0, id 1 gives 2. YUV420 below relies on the
    // port B luma and chroma channels lying two above those of port A.
    const UInt32 pair = 2u * static_cast<UInt32>(id);
    switch (format) {
    case JCORE_VIP_OUT_FORMAT_YUV422:
        m.chrDsBypass[0] = 1;
        m.rgbOutHiSel = 0;
        if (0 == id) {
            status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_Y_UP);
            Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA, JORVHAL_VPDMA_CHANDT_YC422,
                                 0u, JORVHAL_VPDMA_CHANDT_YC422);
        } else {
            status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_UV_UP);
            m.chrDsBypass[1] = 1;
            Jcore_vipResSetVpdma(pObj, outId, 1u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_CHROMA, JORVHAL_VPDMA_CHANDT_YC422,
                                 0u, JORVHAL_VPDMA_CHANDT_YC422);
        }
        break;
    case JCORE_VIP_OUT_FORMAT_YUV420:
        // 4:2:0 carries half the chroma lines of 4:2:2, so here the down-sampler has to work
        // instead of being bypassed.
        m.chrDsBypass[id] = 0;
        if (0 == id) {
            m.rgbOutHiSel = 0;
            m.chrDsBypass[1] = 0;
        } else {
            m.rgbOutLoSel = 0;
            m.multiChSel = 0;
        }
        Jcore_vipResSetVpdma(pObj, outId, 2u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA + pair, JORVHAL_VPDMA_CHANDT_Y420,
                             JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_CHROMA + pair, JORVHAL_VPDMA_CHANDT_C420);
        break;
    default:
        m.chrDsBypass[1] = 1;
        m.rgbOutLoSel = 0;
        m.multiChSel = 0;
        Jcore_vipResSetVpdma(pObj, outId, 2u, JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_LUMA, JORVHAL_VPDMA_CHANDT_Y422,
                             JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_CHROMA, JORVHAL_VPDMA_CHANDT_C422);
        break;
    }
    return status;
}

} // namespace

// Runs under the lock held by Jcore_vipResAllocPath. It takes the input blocks first, then serves
// the outputs in order, and leaves the release after a failure to that caller.
Int32 Jcore_vipResAllocSingleChRgb888Path(Jcore_VipResObj *pObj)
{
    const Jcore_VipResAllocParams *p = &pObj->resParams;
    Request rq;
    Int32 status;
    if (JCORE_VIP_IN_SRC_PARSER_PORT_A_RGB888_24_BIT == p->inSrc) {
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_A);
        // The 24-bit source occupies both parser ports, although the handle kept is the one of
        // port A, index 0.
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_B);
        pObj->resInfo.vipHalHandle = gJcore_vipResCommonObj.vipHandle[vipOf(pObj)][0];
        rq = {false, JORVHAL_JORV_VIP_CSC_MUX_SRC_VIP_PORTA_RGB};
    } else if (JCORE_VIP_IN_SRC_COMP_RGB888_24_BIT == p->inSrc) {
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_COMP_RGB);
        pObj->muxInfo.rgbSrc = JORVHAL_JORV_VIP_RGB_MUX_SRC_COMP;
        rq = {true, JORVHAL_JORV_VIP_CSC_MUX_SRC_COMP};
    } else {
        return TRLX_EFAIL;
    }

    // The loop ends at the first failure, so later outputs take nothing more. With no outputs the
    // path holds just its input blocks.
    for (UInt32 outId = 0u; (outId < p->numOutParams) && (JORV_SOK == status); outId++) {
        const Jcore_VipOutParams &o = p->outParams[outId];
        switch (o.format) {
        case JCORE_VIP_OUT_FORMAT_RGB888:
            status |= rgbOutput(pObj, outId, rq, o.scEnable);
            break;
        case JCORE_VIP_OUT_FORMAT_ANC:
            status |= ancOutput(pObj, outId, rq, o.scEnable);
            break;
        case JCORE_VIP_OUT_FORMAT_YUV422:
        case JCORE_VIP_OUT_FORMAT_YUV420:
        case JCORE_VIP_OUT_FORMAT_YUV422SP_UV:
            status |= yuvOutput(pObj, outId, rq, o.format, o.scEnable);
            break;
        default:
            status = TRLX_EFAIL;
            break;
        }
    }
    return status;
}
