/*
 * Sub-frame capture: the state create sets, the queue objects and their
 * pool, the X-line and end-of-field handlers as the host sees them (frame
 * records and completions of the instance's channel), and the sub-frame
 * steps of start and delete (interrupt-change descriptor, registrations
 * across restarts, a failed registration).
 */
#include <vector>

#include "drivers/capture/test/jorv_captTestUtil.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "sim/soc/vip_input_model.h"

namespace {

using capttest::CaptTest;

// Shared by the whole test program. make() sets it back to 0 after each create, so a count covers
// only what happened since the last make(), even where a test creates two instances.
UInt32 gCompletions = 0;
Int32 countCompletion(Ptr tdmData, Ptr reserved)
{
    (void)tdmData;
    (void)reserved;
    gCompletions++;
    return 0;
}

/* Registered event-manager clients. */
UInt32 jemClients()
{
    // The tests compare this count with a baseline taken earlier in the same test, so clients
    // registered by other parts of the driver do not disturb them.
    UInt32 n = 0;
    for (const JorvUtils_Node *node = gJem_obj.headNode; NULL != node; node = node->next) {
        n++;
    }
    return n;
}

// Callback for registrations that only have to occupy a client record.
void noop(const UInt32 *, UInt32, Ptr) {}

class CaptSubFrame : public CaptTest {
protected:
    // Arguments for one stream with 64-line sub-frames. The channel number 5 has to match the one
    // given to frame(), and heightCode and scan decide the largest field height create derives.
    static Jorv_CaptCreateParams *sfArgs(UInt32 heightCode, UInt32 scan)
    {
        Jorv_CaptCreateParams *a = args();
        a->channelNumMap[0][0] = 5;
        a->inScanFormat = scan;
        a->outStreamInfo[0].pitch[0] = 64;
        a->outStreamInfo[0].maxOutHeight = heightCode;
        a->outStreamInfo[0].subFrameModeEnable = 1;
        a->outStreamInfo[0].numLinesInSubFrame = 64;
        // Only a non-null value, not a function of this program: nothing on the host may call
        // through it. The tests watch the completions of tdmCbFxn instead.
        a->outStreamInfo[0].subFrameCb = reinterpret_cast<TRLX_SubFrameCbFxn>(0x1000u);
        return a;
    }
    // Creates the instance and returns its entry in the global object table. The completion
    // callback is replaced after create, so the counter starts at 0 with the instance ready for
    // handler calls.
    Jorv_CaptObj *make(UInt32 inst, Jorv_CaptCreateParams *a)
    {
        Jorv_CaptCreateStatus *st = status();
        EXPECT_NE(nullptr, create(inst, a, st));
        EXPECT_EQ(TRLX_SOK, st->retVal);
        Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[inst];
        o->cbPrm.tdmCbFxn = countCompletion;
        gCompletions = 0;
        return o;
    }
    static Int32 ctl(Tdrv_Handle h, UInt32 cmd)
    {
        // A value none of the tests expects, so a task that never got to the call cannot pass for
        // a driver result.
        Int32 r = -99;
        EXPECT_TRUE(sim::runInTask([&] { r = Jorv_captControl(h, cmd, NULL, NULL); }, 1, 1000000));
        return r;
    }
    static TRLX_Frame *frame(UInt32 chNum)
    {
        TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
        memset(f, 0, sizeof(*f));
        f->channelNum = chNum;
        // The handlers are expected to leave 0 or 1 here, so 0x77 shows a field id that was never
        // written.
        f->fid = 0x77;
        f->subFrameInfo = sim::host::allocRecord<TRLX_SubFrameInfo>();
        f->perFrameCfg = sim::host::allocRecord<Jorv_CaptRtParams>();
        return f;
    }
    // Raises a block interrupt by calling the handler directly in a task, with no event list. A
    // failed ASSERT in this helper leaves only the helper; the calling test goes on.
    static void xLine(Jorv_CaptChObj *ch)
    {
        ASSERT_TRUE(sim::runInTask([ch] { Jorv_captVipSubFrameXlinePIsr(NULL, 0, &ch->subFrameObj); }));
    }
    static void endOfField(Jorv_CaptChObj *ch)
    {
        ASSERT_TRUE(sim::runInTask([ch] { Jorv_captVipSubFrameEOFIsr(NULL, 0, &ch->subFrameObj); }));
    }
    /* The frame with the records its armed copy names (the frame's own). */
    static Jorv_CaptSubFrameQObj *add(Jorv_CaptChObj *ch, TRLX_Frame *f)
    {
        // Stays null when the pool refuses the object, so callers check the result before they
        // make it the current field.
        Jorv_CaptSubFrameQObj *q = nullptr;
        Ptr rt = f->perFrameCfg;
        TRLX_SubFrameInfo *info = f->subFrameInfo;
        EXPECT_TRUE(sim::runInTask([&] { q = Jorv_captVipSubFrameAddQObj(ch, f, rt, info); }));
        return q;
    }
};

TEST_F(CaptSubFrame, ExpectedSubFramesPerFieldAsATable)
{
    // The expected count is the field height divided by the sub-frame size of 74, rounded up.
    // Interlaced scan halves 720 to 360, and 360 / 74 is 4 with 64 left over, hence 5. An
    // unlimited height has no bound to divide, so its count is the largest UInt32.
    struct Case {
        UInt32 heightCode, scan, maxFrameHeight, expect;
    } cases[] = {
        {JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_PROGRESSIVE, 720u, 10u}, /* 720 / 74: 9, remainder 54 */
        {JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_INTERLACED, 360u, 5u},
        {JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED, TRLX_SF_PROGRESSIVE, 0u, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maxFrameHeight);
        Jorv_CaptObj *o = make(0, sfArgs(c.heightCode, c.scan));
        const Jorv_CaptChObj &ch = o->chObj[0][0];
        EXPECT_EQ(1u, ch.isSubFrameEnabled);
        // Ten more than the 64 lines asked for; nLineCount below keeps the 64 itself.
        EXPECT_EQ(74u, ch.subFrameObj.subFrameSize);
        EXPECT_EQ(64u, ch.subFrameObj.nLineCount);
        EXPECT_EQ(c.maxFrameHeight, ch.subFrameObj.maxFrameHeight);
        EXPECT_EQ(c.expect, ch.subFrameObj.expectSFCount);
        // Each pass creates instance 0 again, so it has to be deleted first. The object lies in
        // the global table and can still be read after the delete.
        EXPECT_EQ(TRLX_SOK, del(o));
        EXPECT_EQ(0u, o->chObj[0][0].isSubFrameEnabled);
    }
}

TEST_F(CaptSubFrame, SizeSourcesOfAnUnscaledPortBAndAScaledStream)
{
    /* Instance 1 captures on VIP0's port B: the field id and the received size
     * are port B's (port A's registers say otherwise), each size cut to its
     * 11-bit field. */
    Jorv_CaptObj *b = make(1, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_576_LINES, TRLX_SF_PROGRESSIVE));
    Jorv_CaptChObj *cb = &b->chObj[0][0];
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_FID_OFFSET, 0u);
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET, (100u << 16) | 50u);
    // All bits set, yet the field id must come out as 1: a single bit is taken from the register.
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_B_SRC_FID_OFFSET, 0xFFFFFFFFu);
    // Width is in the upper half, height in the lower. 0xF800 fills the five bits above each
    // 11-bit field; without the cut the width would read 64192 instead of 704 and the height 64058
    // instead of 570.
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_B_SRC_SIZE_OFFSET, 0xF800F800u | (704u << 16) | 570u);
    TRLX_Frame *fb = frame(5);
    Jorv_CaptSubFrameQObj *qb = add(cb, fb);
    ASSERT_NE(nullptr, qb);
    // Adding an object does not make it current, and a block is only reported for a queue head
    // that is the current field, so the tests set this by hand.
    cb->subFrameObj.currCaptField = qb;
    xLine(cb);
    EXPECT_EQ(1u, fb->fid);
    endOfField(cb);
    EXPECT_EQ(570u, fb->subFrameInfo->numOutLines);
    EXPECT_EQ(704u, static_cast<Jorv_CaptRtParams *>(fb->perFrameCfg)->captureOutWidth);
    EXPECT_EQ(570u, static_cast<Jorv_CaptRtParams *>(fb->perFrameCfg)->captureOutHeight);

    // The unlimited height code gives no bound of its own, so the 240 lines checked below can only
    // come from the scaler's output height.
    Jorv_CaptCreateParams *a = sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED, TRLX_SF_PROGRESSIVE);
    a->outStreamInfo[0].scEnable = 1;
    a->scParams.inWidth = 720;
    a->scParams.inHeight = 480;
    a->scParams.inCropCfg = {0, 0, 720, 480};
    a->scParams.outWidth = 360;
    a->scParams.outHeight = 240;
    Jorv_CaptObj *s = make(0, a);
    Jorv_CaptChObj *ch = &s->chObj[0][0];
    /* The port's registers do not count: the size is the scaler's output. */
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET, (712u << 16) | 718u);
    EXPECT_EQ(240u, ch->subFrameObj.maxFrameHeight);
    EXPECT_EQ(4u, ch->subFrameObj.expectSFCount); /* 240 / 74: 3, remainder 18 */
    TRLX_Frame *f = frame(5);
    Jorv_CaptSubFrameQObj *q = add(ch, f);
    ASSERT_NE(nullptr, q);
    ch->subFrameObj.currCaptField = q;
    endOfField(ch);
    EXPECT_EQ(240u, f->subFrameInfo->numOutLines);
    EXPECT_EQ(360u, static_cast<Jorv_CaptRtParams *>(f->perFrameCfg)->captureOutWidth);
}

TEST_F(CaptSubFrame, XLinesCountBlocksAndTheFieldEndReportsTheReceivedSize)
{
    Jorv_CaptObj *o = make(0, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_PROGRESSIVE));
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_FID_OFFSET, 2u); /* bit 1: field 1 */
    // Neither number is a multiple of the block size: 718 lines cannot be confused with the 192
    // that three blocks add up to.
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET, (712u << 16) | 718u);
    TRLX_Frame *f = frame(5);
    // Queued behind the first field to show that the field end moves on to it without the test
    // setting currCaptField again.
    TRLX_Frame *next = frame(5);
    Jorv_CaptSubFrameQObj *q = add(ch, f);
    ASSERT_NE(nullptr, q);
    ASSERT_NE(nullptr, add(ch, next));
    ch->subFrameObj.currCaptField = q;
    // The sub-frame number counts from 0 while the lines add up: at the second block the number is
    // 1, the lines are 128 and two completions have arrived.
    for (UInt32 k = 1; k <= 3; k++) {
        SCOPED_TRACE(k);
        xLine(ch);
        EXPECT_EQ(k - 1u, f->subFrameInfo->subFrameNum);
        EXPECT_EQ(k * 64u, f->subFrameInfo->numOutLines);
        EXPECT_EQ(k, gCompletions) << "each block reaches the host as a completion";
        EXPECT_EQ(1u, f->fid) << "set from the parser at the first block";
    }
    endOfField(ch);
    // The field end counts as the sub-frame after blocks 0, 1 and 2.
    EXPECT_EQ(3u, f->subFrameInfo->subFrameNum);
    // The received height replaces the running total of 192 lines.
    EXPECT_EQ(718u, f->subFrameInfo->numOutLines);
    const auto *rt = static_cast<const Jorv_CaptRtParams *>(f->perFrameCfg);
    EXPECT_EQ(712u, rt->captureOutWidth);
    EXPECT_EQ(718u, rt->captureOutHeight);
    EXPECT_EQ(4u, gCompletions);
    // Reading q after its release is valid because the objects live in a static pool; a release
    // resets the object and does not free memory.
    EXPECT_EQ(0u, q->allocStatus) << "the ended field's object is back in the pool";
    EXPECT_EQ(0u, q->subFrameNo);
    EXPECT_EQ(1u, gCaptSubFrameDebug.eofCounter);
    EXPECT_EQ(3u, gCaptSubFrameDebug.xLineCounter);
    // expectSFCount is 10 for 720 lines; the tenth is the remainder closed by the field end, which
    // leaves nine blocks.
    EXPECT_EQ(1u, gCaptSubFrameDebug.shortFrames) << "3 blocks where 9 were expected";
    /* The next field: its head is now current; only its first block reads the field id. */
    xLine(ch);
    EXPECT_EQ(64u, next->subFrameInfo->numOutLines);
    EXPECT_EQ(1u, next->fid);
    // Changing the register between two blocks of one field makes a second read visible: fid would
    // drop to 0.
    sim::vipParsers().vip0.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_FID_OFFSET, 0u);
    xLine(ch);
    EXPECT_EQ(1u, next->fid) << "only the first block reads the field id";
    EXPECT_EQ(128u, next->subFrameInfo->numOutLines);
}

TEST_F(CaptSubFrame, WhatTheHandlersPassOver)
{
    Jorv_CaptObj *o = make(0, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_PROGRESSIVE));
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    /* Empty queue: counted only. */
    xLine(ch);
    endOfField(ch);
    EXPECT_EQ(0u, gCompletions);
    EXPECT_EQ(1u, gCaptSubFrameDebug.xLineCounter);
    EXPECT_EQ(1u, gCaptSubFrameDebug.eofCounter);
    /* A drop frame: no completion, its object freed at its field end. */
    ch->dropFrame[0].channelNum = JORV_CAPT_DROP_FRAME_CHANNEL; /* as start's list building makes them */
    Jorv_CaptSubFrameQObj *drop = add(ch, &ch->dropFrame[0]);
    ASSERT_NE(nullptr, drop);
    ch->subFrameObj.currCaptField = drop;
    xLine(ch);
    endOfField(ch);
    EXPECT_EQ(0u, gCompletions);
    EXPECT_EQ(0u, drop->allocStatus);
    // The released object must also let go of its frame, so that a reused object cannot point at
    // an old one.
    EXPECT_EQ(nullptr, drop->pFrame);
    /* A head that is not the field being captured: counted only. */
    TRLX_Frame *f = frame(5);
    ASSERT_NE(nullptr, add(ch, f));
    // With no current field the block handler must leave the queued frame alone, although a head
    // is present.
    ch->subFrameObj.currCaptField = nullptr;
    xLine(ch);
    EXPECT_EQ(0u, gCompletions);
    EXPECT_EQ(0u, f->subFrameInfo->numOutLines);
    endOfField(ch);
    // The field end still completes the queued frame, although the block before it was passed
    // over.
    EXPECT_EQ(1u, gCompletions);
    /* Records the host moved out of its memory before the frame was armed
     * (the armed copy names them) are not written. */
    TRLX_Frame *moved = frame(5);
    // Copy of the first bytes of a driver object outside the host's memory. The armed sub-frame
    // record is pointed at that object, so a handler that wrote through the pointer would change
    // these bytes.
    UInt8 before[sizeof(TRLX_SubFrameInfo)];
    memcpy(before, &gJorv_captCommonObj, sizeof(before));
    Jorv_CaptSubFrameQObj *q = nullptr;
    ASSERT_TRUE(sim::runInTask([&] {
        q = Jorv_captVipSubFrameAddQObj(ch, moved, reinterpret_cast<Ptr>(0x100u),
                                        reinterpret_cast<TRLX_SubFrameInfo *>(&gJorv_captCommonObj));
    }));
    ASSERT_NE(nullptr, q);
    ch->subFrameObj.currCaptField = q;
    xLine(ch);
    endOfField(ch);
    // One completion from the part before, one for this block and one for this field end.
    EXPECT_EQ(3u, gCompletions) << "the host still hears of the sub-frame and the field end";
    EXPECT_EQ(0, memcmp(before, &gJorv_captCommonObj, sizeof(before)));
    // The handlers go by the pointers given when the object was added, not by those in the frame,
    // so the frame's own record stays untouched too.
    EXPECT_EQ(0u, moved->subFrameInfo->numOutLines);
}

TEST_F(CaptSubFrame, PoolWrapAndTheSeventeenthObject)
{
    Jorv_CaptObj *o = make(0, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_PROGRESSIVE));
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    Jorv_CaptSubFrameQObj *pool = gJorv_captSubFrameQObj[0][0];
    TRLX_Frame *f = frame(5);
    /* After object 15 the search starts at 0. */
    gJorv_captSubFrameQIndex = 15;
    EXPECT_EQ(&pool[15], add(ch, f));
    EXPECT_EQ(0u, gJorv_captSubFrameQIndex);
    Jorv_captVipSubFrameFreeQObj(&pool[15]);
    /* 5 to 15 taken, the search from 5: the second pass finds 0. */
    ASSERT_TRUE(sim::runInTask([&] {
        Ptr p = NULL;
        // Empties the queue so that object 15, released by hand above, is not left in it while the
        // pool is being rearranged.
        while (TRLX_SOK == JorvUtils_queGet(&ch->subFrameObj.subFrameQ, &p, 1U, JORVUTILS_QUE_NO_WAIT)) {
        }
    }));
    for (UInt32 i = 5; i < 16; i++) {
        // The mark of a taken object. Setting it directly occupies eleven objects without queuing
        // them.
        pool[i].allocStatus = 0xFFFFFFFFu;
    }
    gJorv_captSubFrameQIndex = 5;
    EXPECT_EQ(&pool[0], add(ch, f));
    EXPECT_EQ(1u, gJorv_captSubFrameQIndex);
    // Takes 1 to 4. Together with object 0 and the eleven marked ones, all 16 are now in use.
    for (UInt32 i = 1; i < 5; i++) {
        EXPECT_EQ(&pool[i], add(ch, f));
    }
    /* All 16 taken: the 17th is refused, the interrupt mask as it was. */
    UInt32 before = 0, after = 0;
    // Starts as a non-null value, so the null checked below must have come from the call.
    Jorv_CaptSubFrameQObj *refused = reinterpret_cast<Jorv_CaptSubFrameQObj *>(1);
    ASSERT_TRUE(sim::runInTask([&] {
        // Raising and restoring at once is a way to read the current mask. Equal values before and
        // after mean the refusal path restored what it had raised; otherwise interrupts would stay
        // masked after a full pool.
        before = Hwi_raiseMask();
        Hwi_restoreMask(before);
        refused = Jorv_captVipSubFrameAddQObj(ch, f, NULL, NULL);
        after = Hwi_raiseMask();
        Hwi_restoreMask(after);
    }));
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(before, after);
    /* Another instance's stream 0 has objects of its own. */
    Jorv_CaptObj *o2 = make(2, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_PROGRESSIVE));
    EXPECT_EQ(0xFFFFFFFFu, pool[3].allocStatus) << "a create of instance 2 leaves instance 0's objects";
    // Instance 0's pool is full at this point, so a non-null result must come from instance 2's
    // own objects.
    EXPECT_NE(nullptr, add(&o2->chObj[0][0], f));
}

TEST_F(CaptSubFrame, StartProgramsTheClientInterruptAndRestartsRegisterNothingNew)
{
    Jorv_CaptObj *o = make(0, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_PROGRESSIVE));
    // Taken after create, so the difference is what start itself registers.
    const UInt32 clients = jemClients();
    ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_START));
    const Jorv_CaptSubFrameChObj &sf = o->chObj[0][0].subFrameObj;
    /* A single-channel port A stream writes through VIP0's first source channel. */
    ASSERT_EQ(38u, static_cast<UInt32>(o->chObj[0][0].vChannelId[0]));
    // Read as raw words to check the exact layout the hardware is given, not the structure's field
    // names.
    const UInt32 *w = reinterpret_cast<const UInt32 *>(gJorv_captChangeClientInt);
    EXPECT_EQ(0u, w[0]);
    EXPECT_EQ(74u, w[1]) << "line count, pixel count 0";
    EXPECT_EQ(9u, w[2]) << "end of each line count";
    // The channel number sits at bit 16, so channel 38 gives the word 0x60260005. A wrong channel
    // here would change the interrupt of another stream.
    EXPECT_EQ((0xCu << 27) | (38u << 16) | 5u, w[3]);
    // The model's own record of the changes it carried out, which shows that the descriptor was
    // submitted and not only filled in. back() needs a non-empty list, hence the check before it.
    const auto changes = sim::vpdma().actionsOf(sim::VpdmaAction::ClientIntChange);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(38u, changes.back().a);
    ASSERT_NE(nullptr, sf.subFrameClientInt[0]);
    ASSERT_NE(nullptr, sf.subFrameChannelInt);
    // A registration handle is a list node whose data is the client record, so the casts give
    // access to what was registered.
    const auto *client = static_cast<const Jem_ClientInfo *>(static_cast<JorvUtils_Node *>(sf.subFrameClientInt[0])->data);
    const auto *chan = static_cast<const Jem_ClientInfo *>(static_cast<JorvUtils_Node *>(sf.subFrameChannelInt)->data);
    EXPECT_EQ(static_cast<UInt32>(JEM_EG_CLIENT), client->eventGroup);
    EXPECT_EQ(34u, client->allEvents[0]) << "VIP0_LO_Y";
    EXPECT_EQ(1u, client->priority);
    EXPECT_EQ(static_cast<UInt32>(JEM_EG_CHANNEL), chan->eventGroup);
    EXPECT_EQ(38u, chan->allEvents[0]);
    EXPECT_EQ(0u, chan->priority);
    EXPECT_EQ(clients + 2u, jemClients());
    EXPECT_EQ(0xFFFFu, gCaptSubFrameDebug.minSubFrames);
    // If each start left its two records behind, the eleven starts would end at clients + 22.
    for (UInt32 i = 0; i < 10; i++) {
        ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_STOP));
        ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_START));
    }
    EXPECT_EQ(clients + 2u, jemClients()) << "ten restarts add no registration";
    // Counts the objects in use after the last start. Objects kept from earlier starts would pile
    // up in the pool of 16 until an add was refused.
    UInt32 taken = 0;
    for (const Jorv_CaptSubFrameQObj &q : gJorv_captSubFrameQObj[0][0]) {
        taken += (0u != q.allocStatus) ? 1u : 0u;
    }
    EXPECT_LE(taken, 3u) << "each start begins with an empty queue";
    ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_STOP));
    EXPECT_EQ(TRLX_SOK, del(o));
    EXPECT_EQ(clients, jemClients()) << "delete leaves no registration";
}

TEST_F(CaptSubFrame, AFailedRegistrationFailsTheStartAndHoldsNothing)
{
    Jorv_CaptObj *o = make(0, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_720_LINES, TRLX_SF_PROGRESSIVE));
    const UInt32 clients = jemClients();
    /* One free client record: the client event registers, the channel event fails. */
    std::vector<Jem_Handle> filler;
    const UInt32 ev = 5;
    // Fills the client table up to one free record. The handle check inside also ends the loop: a
    // failed registration would not raise the count, and the loop would never finish.
    while (jemClients() < JEM_MAX_CLIENTS - 1u) {
        Jem_Handle h = NULL;
        ASSERT_TRUE(sim::runInTask([&] { h = Jem_register(JEM_EG_SI, &ev, 1, JEM_PRIORITY4, noop, NULL); }));
        ASSERT_NE(nullptr, h);
        filler.push_back(h);
    }
    EXPECT_EQ(TRLX_EFAIL, ctl(o, TRLX_CMD_START));
    // The state must stay at created, because the later start is issued from it without a new
    // create.
    EXPECT_EQ(JORV_CAPT_STATE_CREATED, o->state);
    EXPECT_EQ(JEM_MAX_CLIENTS - 1u, jemClients()) << "the client event's registration was undone";
    // Both handles have to be null after the failure. A handle left over from the undone
    // registration would name a record that is no longer the driver's.
    EXPECT_EQ(nullptr, o->chObj[0][0].subFrameObj.subFrameClientInt[0]);
    EXPECT_EQ(nullptr, o->chObj[0][0].subFrameObj.subFrameChannelInt);
    EXPECT_TRUE(capttest::printed("sub-frame interrupt registration failed"));
    // The client list is global, so the fillers must be given back; this also makes room for the
    // second start.
    for (Jem_Handle h : filler) {
        ASSERT_TRUE(sim::runInTask([h] { (void)Jem_unRegister(h); }));
    }
    EXPECT_EQ(clients, jemClients());
    ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_START)) << "a later start registers both";
    EXPECT_EQ(clients + 2u, jemClients());
    ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_STOP));
}

TEST_F(CaptSubFrame, FrameStorageWithSubFramesReportsFieldZeroAndNoSize)
{
    (void)sim::vipInput();
    Jorv_CaptObj *o = make(0, sfArgs(JORV_CAPT_MAX_OUT_HEIGHT_576_LINES, TRLX_SF_INTERLACED));
    auto *p = sim::host::allocRecord<Jorv_CaptStorageParams>();
    p->bufferFmt = TRLX_BUF_FMT_FRAME;
    p->fieldMerged = TRUE;
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] { r = Jorv_captControl(o, JORV_CAPT_CMD_SET_STORAGE_FMT, p, NULL); }));
    ASSERT_EQ(TRLX_SOK, r);
    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    // A small picture with a short period keeps the simulation quick while fields still arrive in
    // number.
    src.width = 32;
    src.height = 4;
    sim::vipInput().setSource(0, src);
    TRLX_FrameList *q = sim::host::allocRecord<TRLX_FrameList>();
    std::vector<TRLX_Frame *> frames;
    for (UInt32 i = 0; i < 6; i++) {
        TRLX_Frame *f = frame(5);
        // Room for 576 lines at the pitch of 64 set in sfArgs(). Both address entries name the
        // same buffer.
        f->addr[0][0] = sim::host::alloc(64 * 576, 16);
        f->addr[1][0] = f->addr[0][0];
        q->frames[q->numFrames++] = f;
        frames.push_back(f);
    }
    ASSERT_TRUE(sim::runInTask([&] { r = Jorv_captQueue(o, q, 0); }));
    ASSERT_EQ(TRLX_SOK, r);
    ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_START));
    // 200 ticks cover more than eleven source periods of 17, enough for frames to complete.
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(200); }, 1, 1000000));
    TRLX_FrameList *d = sim::host::allocRecord<TRLX_FrameList>();
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captDequeue(o, d, 0, 0); }));
    // Without a completed frame the loop below would check nothing and the test would pass empty.
    ASSERT_GT(d->numFrames, 0u);
    for (UInt32 i = 0; i < d->numFrames; i++) {
        // frame() put 0x77 here, so the 0 was written by the driver.
        EXPECT_EQ(0u, d->frames[i]->fid);
        EXPECT_EQ(0u, static_cast<const Jorv_CaptRtParams *>(d->frames[i]->perFrameCfg)->captureOutHeight);
    }
    ASSERT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_STOP));
}

TEST_F(CaptSubFrame, TheClientOfEachPortChannel)
{
    // Pairs of channel and expected client. The second row is the first moved up by 70 channels
    // and 4 clients, for the second VIP. The last row holds channels just outside the served
    // ranges, such as 37 before 38 and 70 after 69, which have no client.
    const UInt32 cases[][2] = {
        {38, 34}, {53, 34}, {104, 34}, {107, 34}, {54, 35}, {69, 35}, {105, 35}, {102, 36}, {106, 36}, {103, 37},
        {108, 38}, {123, 38}, {174, 38}, {177, 38}, {124, 39}, {139, 39}, {175, 39}, {172, 40}, {176, 40}, {173, 41},
        {37, 0xFFFFFFFFu}, {70, 0xFFFFFFFFu}, {101, 0xFFFFFFFFu}, {140, 0xFFFFFFFFu}, {178, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(c[1], Jorv_captSubFrameClientOf(static_cast<JorvHal_VpdmaChannel>(c[0])));
        // The cast turns 0xFFFFFFFF into -1, the model's answer for a channel without a client.
        // Comparing both keeps the driver's table and the simulation from drifting apart.
        EXPECT_EQ(static_cast<Int32>(c[1]), sim::VipInputModel::clientOf(c[0])) << "the model agrees";
    }
}

} // namespace
