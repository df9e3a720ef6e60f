/*
 * Moves records between the host and the driver, choosing between the host-memory calls and a
 * plain copy by where the address lies. Process lists are answered in two ways: their pointers are
 * cleared when a request is taken, and filled again with the counts and status at collection. The
 * scaler's advanced record goes through a read and answer pair that swaps the host's nested
 * pointers for the driver's copies and back, so the answer needs the same copy structure that the
 * read filled.
 */
#include "drivers/m2m/src/jorvdrv_m2mHostRec.h"

#include <string.h>

#include "common/src/jorv_debug.h"

namespace {

UInt8 *at(void *rec, UInt32 offset) { return static_cast<UInt8 *>(rec) + offset; }

/* The first count list pointers of the host's record at offset, from src. */
Int32 writeListPtrs(TRLX_ProcessList *host, UInt32 offset, TRLX_FrameList *const *src, UInt32 count)
{
    if (count > TRLX_MAX_IN_OUT_PROCESS_LISTS) {
        return TRLX_EBADARGS;
    }
    // A list side with no entries succeeds here without a write of zero bytes being asked for.
    if (0U == count) {
        return TRLX_SOK;
    }
    return Jorv_hostWriteArray(at(host, offset), src, count, static_cast<UInt32>(sizeof(TRLX_FrameList *)));
}

/* The whole record, before any of it is written. */
Bool wholeList(const TRLX_ProcessList *host, const TRLX_ProcessList *lists)
{
    // Both counts are checked before the first write, so a bad output count cannot leave the input
    // pointers already changed.
    return (Jorv_hostPtrIsValid(host, sizeof(TRLX_ProcessList)) &&
            (lists->numInLists <= TRLX_MAX_IN_OUT_PROCESS_LISTS) && (lists->numOutLists <= TRLX_MAX_IN_OUT_PROCESS_LISTS))
               ? TRUE
               : FALSE;
}

} // namespace

/* The word holding its first byte decides: the proxy's copies never lie in
 * host memory. */
Bool JorvMdrv_argsInHostMemory(const void *args)
{
    // The mask rounds down to a word: an address ending in 7 is looked up as the one ending in 4.
    return (0U != Jorv_hostMemSpan(Jorv_ptrToAddr(args) & ~3U)) ? TRUE : FALSE;
}

Int32 JorvMdrv_readArgs(void *dst, const void *args, UInt32 size)
{
    if ((NULL == dst) || (NULL == args)) {
        return TRLX_EBADARGS;
    }
    if (TRUE == JorvMdrv_argsInHostMemory(args)) {
        return Jorv_hostRead(dst, args, size);
    }
    // No range check applies on this path: args must point to at least size readable bytes.
    memcpy(dst, args, size);
    return TRLX_SOK;
}

Int32 JorvMdrv_writeArgs(void *args, const void *src, UInt32 size)
{
    if ((NULL == src) || (NULL == args)) {
        return TRLX_EBADARGS;
    }
    if (TRUE == JorvMdrv_argsInHostMemory(args)) {
        return Jorv_hostWrite(args, src, size);
    }
    memcpy(args, src, size);
    return TRLX_SOK;
}

Int32 JorvMdrv_readOnceRefused(JorvMdrv_ReadOnce *ro, const void *host, UInt32 size, Bool kept)
{
    const UInt32 addr = Jorv_ptrToAddr(host);
    Bool full = FALSE;
    // The reader is asked again, after its refusal, for the reason: a nonzero result is the
    // address of the overlapped record. kept must match the kind of read that failed. If neither
    // reason applies, nothing is printed and the result is still TRLX_EBADARGS.
    const UInt32 other = Jorv_hostReadOnceRefusal(ro, addr, size, kept, &full);
    if (0U != other) {
        JORV_ERRPRINT("EBADARGS: record 0x%08x (%u bytes) overlaps record 0x%08x\n", static_cast<unsigned>(addr),
                      static_cast<unsigned>(size), static_cast<unsigned>(other));
    } else if (TRUE == full) {
        JORV_ERRPRINT("EBADARGS: record 0x%08x: more host records than the driver reads for one request\n",
                      static_cast<unsigned>(addr));
    }
    return TRLX_EBADARGS;
}

Int32 JorvMdrv_readOnceClaimArray(JorvMdrv_ReadOnce *ro, const void *host, UInt32 count, UInt32 elemSize)
{
    // The product needs 64 bits: 0x10000 elements of 0x10000 bytes would wrap to 0 in 32 bits. The
    // limit is tested before the narrowing casts below, which therefore lose nothing.
    const UInt64 bytes = static_cast<UInt64>(count) * elemSize;
    if ((0U == count) || (bytes > 0xFFFFFFFFU) || (FALSE == Jorv_hostPtrIsValid(host, static_cast<UInt32>(bytes)))) {
        return TRLX_EBADARGS;
    }
    if (TRLX_SOK != Jorv_hostReadOnceClaim(ro, Jorv_ptrToAddr(host), static_cast<UInt32>(bytes))) {
        return JorvMdrv_readOnceRefused(ro, host, static_cast<UInt32>(bytes), TRUE);
    }
    return TRLX_SOK;
}

Int32 JorvMdrv_takeHostLists(TRLX_ProcessList *host, const TRLX_ProcessList *taken)
{
    if (FALSE == wholeList(host, taken)) {
        return TRLX_EBADARGS;
    }
    TRLX_FrameList *const none[TRLX_MAX_IN_OUT_PROCESS_LISTS] = {NULL, NULL, NULL, NULL};
    // The counts come from the driver's copy, not from the host's record, which may have changed
    // since it was read.
    Int32 status = writeListPtrs(host, static_cast<UInt32>(offsetof(TRLX_ProcessList, inFrameList)), none,
                                 taken->numInLists);
    if (TRLX_SOK == status) {
        status = writeListPtrs(host, static_cast<UInt32>(offsetof(TRLX_ProcessList, outFrameList)), none,
                               taken->numOutLists);
    }
    return status;
}

Int32 JorvMdrv_giveHostLists(TRLX_ProcessList *host, const TRLX_ProcessList *lists)
{
    if (FALSE == wholeList(host, lists)) {
        return TRLX_EBADARGS;
    }
    Int32 status = writeListPtrs(host, static_cast<UInt32>(offsetof(TRLX_ProcessList, inFrameList)),
                                 lists->inFrameList, lists->numInLists);
    if (TRLX_SOK == status) {
        status = writeListPtrs(host, static_cast<UInt32>(offsetof(TRLX_ProcessList, outFrameList)),
                               lists->outFrameList, lists->numOutLists);
    }
    if (TRLX_SOK == status) {
        /* numInLists, numOutLists, drvData and reserved follow each other. */
        static_assert(offsetof(TRLX_ProcessList, reserved) == offsetof(TRLX_ProcessList, numInLists) + 12U,
                      "the process list's tail");
        // The 16 bytes are four words, at 0, 4, 8 and 12 from numInLists, sent in one write after
        // both pointer arrays have succeeded.
        status = Jorv_hostWrite(at(host, static_cast<UInt32>(offsetof(TRLX_ProcessList, numInLists))),
                                &lists->numInLists, 16U);
    }
    return status;
}

Int32 JorvMdrv_writeSubFrame(TRLX_SubFrameInfo *host, UInt32 subFrameNum, UInt32 numOutLines)
{
    Int32 status = JORV_HOST_WRITE_FIELD(host, TRLX_SubFrameInfo, subFrameNum, subFrameNum);
    if (TRLX_SOK == status) {
        status = JORV_HOST_WRITE_FIELD(host, TRLX_SubFrameInfo, numOutLines, numOutLines);
    }
    return status;
}

// On success the pointers in c->rec lead into *c itself, so the structure must stay where it is
// while they are used; a copy of it would still point at the original.
Int32 JorvMdrv_readScAdvCfg(JorvMdrv_ScAdvCopy *c, const void *args)
{
    if (TRLX_SOK != JorvMdrv_readArgsRec(&c->rec, args)) {
        JORV_ERRPRINT("EBADARGS: record 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(args)));
        return TRLX_EBADARGS;
    }
    Jorv_ScAdvConfig &a = c->rec.scAdvCfg;
    // The host's pointers are saved first because the optional reads below replace them in the
    // record.
    c->hostPeak = a.peakingCfg;
    c->hostEdge = a.edgeDetectCfg;
    // An absent nested record leaves its copy all zero and its pointer NULL.
    memset(&c->peak, 0, sizeof(c->peak));
    memset(&c->edge, 0, sizeof(c->edge));
    if ((FALSE == JorvMdrv_readOptRec(c->hostPeak, &c->peak, &a.peakingCfg)) ||
        (FALSE == JorvMdrv_readOptRec(c->hostEdge, &c->edge, &a.edgeDetectCfg))) {
        JORV_ERRPRINT("EBADARGS: peaking or edge-detection record not in shared memory\n");
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

void JorvMdrv_answerScAdvCfg(JorvMdrv_ScAdvCopy *c, void *args)
{
    // A local copy takes the host's pointers back, so c->rec keeps leading to the driver's own
    // records.
    Jorv_ScAdvConfig a = c->rec.scAdvCfg;
    if ((NULL != c->hostPeak) && (NULL != a.peakingCfg)) {
        (void)Jorv_hostWriteRec(c->hostPeak, *a.peakingCfg);
    }
    if ((NULL != c->hostEdge) && (NULL != a.edgeDetectCfg)) {
        (void)Jorv_hostWriteRec(c->hostEdge, *a.edgeDetectCfg);
    }
    // Without this step the host would receive driver addresses in its record.
    a.peakingCfg = c->hostPeak;
    a.edgeDetectCfg = c->hostEdge;
    (void)JorvMdrv_writeArgs(at(args, static_cast<UInt32>(offsetof(Jorv_ScRdWrAdvCfg, scAdvCfg))), &a,
                             static_cast<UInt32>(sizeof(a)));
}
