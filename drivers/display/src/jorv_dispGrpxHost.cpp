/*
 * Graphics display driver, host records: run-time parameters (with the
 * scaler's and a region's nested records read once each) and frame lists
 * taken through the host-memory door, and the checks of the regions and
 * buffers a frame scans out before they reach the core.
 */
#include "drivers/display/src/jorv_dispGrpxPriv.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/display/src/jorv_dispShared.h"

/* Bits per pixel of the formats a plane shows; 0 for any other. */
UInt32 jorvDdrvGrpxBitsPerPixel(UInt32 dataFormat)
{
    struct Bpp {
        UInt32 first, last, bits;
    };
    static constexpr Bpp kBpp[] = {
        {TRLX_DF_RGB16_565, TRLX_DF_RGB16_565, 16U},
        {TRLX_DF_ARGB16_1555, TRLX_DF_ARGB16_1555, 16U},
        {TRLX_DF_RGBA16_5551, TRLX_DF_RGBA16_5551, 16U},
        {TRLX_DF_ARGB16_4444, TRLX_DF_ARGB16_4444, 16U},
        {TRLX_DF_RGBA16_4444, TRLX_DF_RGBA16_4444, 16U},
        {TRLX_DF_ARGB24_6666, TRLX_DF_ARGB24_6666, 24U},
        {TRLX_DF_RGBA24_6666, TRLX_DF_RGBA24_6666, 24U},
        {TRLX_DF_RGB24_888, TRLX_DF_RGB24_888, 24U},
        {TRLX_DF_ARGB32_8888, TRLX_DF_ARGB32_8888, 32U},
        {TRLX_DF_RGBA32_8888, TRLX_DF_RGBA32_8888, 32U},
        {TRLX_DF_BITMAP8, TRLX_DF_BITMAP8, 8U},
        {TRLX_DF_BITMAP4_LOWER, TRLX_DF_BITMAP4_LOWER, 4U},
        {TRLX_DF_BITMAP4_UPPER, TRLX_DF_BITMAP4_UPPER, 4U},
        {TRLX_DF_BITMAP2_OFFSET0, TRLX_DF_BITMAP2_OFFSET3, 2U},
        {TRLX_DF_BITMAP1_OFFSET0, TRLX_DF_BITMAP1_OFFSET7, 1U},
    };
    for (const Bpp &b : kBpp) {
        if ((dataFormat >= b.first) && (dataFormat <= b.last)) {
            return b.bits;
        }
    }
    return 0U;
}

namespace {

/* A buffer plane of lines lines of width pixels at pitch for the plane's
 * scan type (a field's lines in interlaced mode), checked from the frame's
 * rows. */
Bool regionPlaneOk(const TRLX_Frame *frame, const JorvDdrv_GrpxRegions *regs, UInt32 dataFormat, UInt32 pitch,
                   UInt32 width, UInt32 lines, Bool fields)
{
    TRLX_Format f;
    memset(&f, 0, sizeof(f));
    f.dataFormat = dataFormat;
    f.pitch[0] = pitch;
    f.width = width;
    f.scanFormat = fields ? regs->scanFormat : static_cast<UInt32>(TRLX_SF_PROGRESSIVE);
    f.fieldMerged[0] = regs->fieldMerged;
    /* The format counts a frame's lines: a field of an interlaced picture
     * is half of them. */
    const Bool interlaced = (TRLX_SF_PROGRESSIVE != f.scanFormat) ? TRUE : FALSE;
    if (interlaced && (lines > 0x7FFFFFFFU)) {
        return FALSE;
    }
    f.height = interlaced ? (2U * lines) : lines;
    /* A line is the region's pixels, whole bytes of them; a format the plane
     * does not show is measured by its pitch. */
    const UInt32 bits = jorvDdrvGrpxBitsPerPixel(dataFormat);
    const UInt64 bytes = (0U != bits) ? (((static_cast<UInt64>(width) * bits) + 7U) / 8U) : pitch;
    if (bytes > 0xFFFFFFFFULL) {
        return FALSE;
    }
    JorvDdrv_LineBytes lb = {};
    lb.bytes[0] = static_cast<UInt32>(bytes);
    return JorvDdrv_scanOutPlanesOk(frame, &f, 1U, TRUE, &lb);
}


/* The copy of host's first read in ro, or NULL; *laid TRUE when host
 * shares bytes with another record ro has seen (a frame, another kind of
 * record, or one at another address). */
const void *seenBefore(const JorvDdrv_GrpxReadOnce *ro, const void *host, UInt32 size, Bool *laid)
{
    *laid = FALSE;
    for (UInt32 i = 0U; (NULL != ro) && (i < ro->n) && (i < JORVDDRV_GRPX_READ_ONCE); i++) {
        if ((ro->host[i] == host) && (ro->size[i] == size)) {
            return ro->copy[i];
        }
        const void *one[1] = {host};
        if (TRUE != Jorv_hostRecordsApart(one, 1U, size, ro->host[i], ro->size[i], FALSE)) {
            *laid = TRUE;
        }
    }
    return NULL;
}

void remember(JorvDdrv_GrpxReadOnce *ro, const void *host, UInt32 size, const void *copy)
{
    if ((NULL != ro) && (ro->n < JORVDDRV_GRPX_READ_ONCE)) {
        ro->host[ro->n] = host;
        ro->size[ro->n] = size;
        ro->copy[ro->n] = copy;
        ro->n++;
    }
}

} // namespace

Bool jorvDdrvGrpxTakeScParams(const Jorv_GrpxScParams *host, Jorv_GrpxScParams *copy,
                              const Jorv_GrpxScParams **out, JorvDdrv_GrpxReadOnce *ro)
{
    *out = NULL;
    if (NULL == host) {
        return TRUE;
    }
    Bool laid = FALSE;
    const void *first = seenBefore(ro, host, static_cast<UInt32>(sizeof(*copy)), &laid);
    if (TRUE == laid) {
        return FALSE;
    }
    if (NULL != first) {
        *copy = *static_cast<const Jorv_GrpxScParams *>(first);
        *out = copy;
        return TRUE;
    }
    if (TRLX_SOK != Jorv_hostReadRec(copy, host)) {
        return FALSE;
    }
    remember(ro, host, static_cast<UInt32>(sizeof(*copy)), copy);
    /* The coefficients are read by the scaler set-up, later and again. */
    if (!Jorv_hostOptPtrIsValid(copy->scCoeff, sizeof(Jorv_GrpxScCoeff))) {
        return FALSE;
    }
    *out = copy;
    return TRUE;
}

namespace {

/* A record with a scaler member: one copy, the scaler record copied too
 * (a record seen before: both from their first copies). */
template <typename R>
Bool takeWithScaler(const R *host, R *copy, Jorv_GrpxScParams *sc, const R **out, JorvDdrv_GrpxReadOnce *ro)
{
    *out = NULL;
    if (NULL == host) {
        return TRUE;
    }
    Bool laid = FALSE;
    const R *first = static_cast<const R *>(seenBefore(ro, host, static_cast<UInt32>(sizeof(R)), &laid));
    if (TRUE == laid) {
        return FALSE;
    }
    if (NULL != first) {
        *copy = *first;
        if (NULL != first->scParams) {
            *sc = *first->scParams;
            copy->scParams = sc;
        }
        *out = copy;
        return TRUE;
    }
    JorvDdrv_GrpxReadOnce own;
    own.n = 0U;
    if (NULL == ro) {
        ro = &own;
    }
    if (TRLX_SOK != Jorv_hostReadRec(copy, host)) {
        return FALSE;
    }
    /* Its bytes are read now, whatever refuses it below: a record laid
     * over it (its own scaler record, or one the take reads later) is
     * refused. */
    remember(ro, host, static_cast<UInt32>(sizeof(R)), copy);
    const Jorv_GrpxScParams *taken = NULL;
    if (!jorvDdrvGrpxTakeScParams(copy->scParams, sc, &taken, ro)) {
        return FALSE;
    }
    copy->scParams = const_cast<Jorv_GrpxScParams *>(taken);
    *out = copy;
    return TRUE;
}

} // namespace

Bool jorvDdrvGrpxTakeRtParams(const Jorv_GrpxRtParams *host, Jorv_GrpxRtParams *copy, Jorv_GrpxScParams *sc,
                              const Jorv_GrpxRtParams **out, JorvDdrv_GrpxReadOnce *ro)
{
    return takeWithScaler(host, copy, sc, out, ro);
}

Bool jorvDdrvGrpxTakeRtList(const Jorv_GrpxRtList *host, Jorv_GrpxRtList *copy, Jorv_GrpxScParams *sc,
                            const Jorv_GrpxRtList **out, JorvDdrv_GrpxReadOnce *ro)
{
    if (!takeWithScaler(host, copy, sc, out, ro)) {
        return FALSE;
    }
    /* The palette the new list brings is fetched whole. */
    if ((NULL != *out) && (TRUE != jorvDdrvGrpxClutOk(copy->clutPtr))) {
        *out = NULL;
        return FALSE;
    }
    return TRUE;
}

/* ------------------------------------------------------ scanned buffers */

Bool jorvDdrvGrpxGetRegions(const JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxRegions *regs)
{
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->getParams));
    JORV_assert((NULL != ops->getFormat));
    JORV_assert((NULL != ops->getDescInfo));
    Jorv_GrpxParamsList list = {0U, regs->regions, &regs->sc, NULL};
    regs->sc.scCoeff = NULL;
    /* The descriptor needs exist once the regions were given (asked first:
     * it answers a channel without them silently). */
    Jcore_DescInfo info;
    Jcore_Format cf;
    if ((TRLX_SOK != ops->getDescInfo(instObj->coreHandle, 0U, 0U, &info)) ||
        (TRLX_SOK != ops->getFormat(instObj->coreHandle, 0U, &cf)) ||
        (TRLX_SOK != ops->getParams(instObj->coreHandle, 0U, &list)) || (list.numRegions > JORV_GRPX_MAX_REGIONS)) {
        regs->numRegions = 0U;
        return FALSE;
    }
    regs->numRegions = list.numRegions;
    regs->scanFormat = cf.fmt.scanFormat;
    regs->fieldMerged = cf.fmt.fieldMerged[0];
    return TRUE;
}

void jorvDdrvGrpxApplyRegion(JorvDdrv_GrpxRegions *regs, const Jorv_GrpxRtParams *rt)
{
    if ((NULL == rt) || (rt->regId >= regs->numRegions)) {
        return; /* the core refuses it and keeps the region */
    }
    Jorv_GrpxRtParams &g = regs->regions[rt->regId];
    g.format = rt->format;
    g.pitch[0] = rt->pitch[0];
    g.regParams = rt->regParams;
    g.stenPitch = rt->stenPitch;
    if (NULL != rt->stenPtr) {
        g.stenPtr = rt->stenPtr;
    }
}

Bool jorvDdrvGrpxScanOutBufsOk(const JorvDdrv_GrpxRegions *regs, const TRLX_FrameList *list)
{
    /* One region: the first frame; a layout: frame r feeds region r (a list
     * short of frames is the core's to refuse). */
    const UInt32 n = (regs->numRegions < list->numFrames) ? regs->numRegions : list->numFrames;
    for (UInt32 r = 0U; (r < n) && (r < JORV_GRPX_MAX_REGIONS); r++) {
        const Jorv_GrpxRtParams &g = regs->regions[r];
        const TRLX_Frame *frame = list->frames[r];
        if ((NULL == frame) ||
            (TRUE != regionPlaneOk(frame, regs, g.format, g.pitch[0], g.regParams.regionWidth,
                                   g.regParams.regionHeight, TRUE))) {
            return FALSE;
        }
        /* The stencil is read from one address for both fields. */
        if (TRUE == g.regParams.stencilingEnable) {
            TRLX_Frame sten;
            memset(&sten, 0, sizeof(sten));
            sten.addr[0][0] = g.stenPtr;
            if (TRUE != regionPlaneOk(&sten, regs, TRLX_DF_BITMAP1_OFFSET0, g.stenPitch, g.regParams.regionWidth,
                                      g.regParams.regionHeight, FALSE)) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

Bool jorvDdrvGrpxClutOk(const void *clut)
{
    /* The words holding it: a CLUT off the 16-byte grid is the core's to
     * refuse. */
    return ((NULL == clut) || Jorv_hostArrayIsValid(clut, JORVDDRV_GRPX_CLUT_BYTES, 1U)) ? TRUE : FALSE;
}

Bool jorvDdrvGrpxListBufsOk(const JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxRegions *regs,
                            const TRLX_FrameList *list, const Jorv_GrpxRtParams *const *rt)
{
    if (TRUE != jorvDdrvGrpxGetRegions(instObj, regs)) {
        return TRUE;
    }
    for (UInt32 i = 0U; (i < list->numFrames) && (i < JORV_GRPX_MAX_REGIONS); i++) {
        jorvDdrvGrpxApplyRegion(regs, rt[i]);
    }
    return jorvDdrvGrpxScanOutBufsOk(regs, list);
}

Bool jorvDdrvGrpxCopyFrames(TRLX_FrameList *list, TRLX_Frame *frames)
{
    if (list->numFrames > JORV_GRPX_MAX_REGIONS) {
        return FALSE;
    }
    for (UInt32 i = 0U; i < list->numFrames; i++) {
        if (TRLX_SOK != Jorv_hostReadFrame(&frames[i], list->frames[i])) {
            return FALSE;
        }
        list->frames[i] = &frames[i];
    }
    return TRUE;
}

Bool jorvDdrvGrpxTakeListInto(JorvDdrv_GrpxProgCopy *c, const TRLX_FrameList *list, const TRLX_FrameList *hostList)
{
    c->list = *list;
    if (TRUE != jorvDdrvGrpxCopyFrames(&c->list, c->frames)) {
        return FALSE;
    }
    /* The run-time records once each: what the flags, the core and the
     * checks see is one copy, whichever frames name a record; one laid
     * over a frame just read is refused. */
    JorvDdrv_GrpxReadOnce ro;
    ro.n = 0U;
    if (NULL != hostList) {
        remember(&ro, hostList, static_cast<UInt32>(sizeof(TRLX_FrameList)), &c->list);
    }
    for (UInt32 r = 0U; (r < list->numFrames) && (r < JORV_GRPX_MAX_REGIONS); r++) {
        remember(&ro, list->frames[r], static_cast<UInt32>(sizeof(TRLX_Frame)), &c->frames[r]);
    }
    c->rtListOk = jorvDdrvGrpxTakeRtList(static_cast<const Jorv_GrpxRtList *>(c->list.perListCfg), &c->rtListCopy,
                                         &c->rtListSc, &c->rtList, &ro);
    /* Once a record is refused the list is refused whole: nothing more is
     * read. */
    Bool ok = c->rtListOk;
    for (UInt32 r = 0U; r < c->list.numFrames; r++) {
        c->rt[r] = NULL;
        c->rtOk[r] = (TRUE == ok) ? jorvDdrvGrpxTakeRtParams(
                                        static_cast<const Jorv_GrpxRtParams *>(c->frames[r].perFrameCfg),
                                        &c->rtCopy[r], &c->rtSc[r], &c->rt[r], &ro)
                                  : FALSE;
        ok = c->rtOk[r];
    }
    return TRUE;
}

Bool jorvDdrvGrpxRtTaken(const JorvDdrv_GrpxProgCopy *c)
{
    Bool ok = c->rtListOk;
    for (UInt32 r = 0U; r < c->list.numFrames; r++) {
        ok = (TRUE == c->rtOk[r]) ? ok : FALSE;
    }
    return ok;
}

const JorvDdrv_GrpxProgCopy *jorvDdrvGrpxTakeList(JorvDdrv_GrpxInstObj *instObj, const TRLX_FrameList *list)
{
    return (TRUE == jorvDdrvGrpxTakeListInto(&instObj->progCopy, list)) ? &instObj->progCopy : NULL;
}
