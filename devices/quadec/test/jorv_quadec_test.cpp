/*
 * Four-channel video decoder driver against two decoder models on bus 2:
 * registration, handles, reset and patch download, video modes, status,
 * colour, noise filter, audio, register access and refusals.
 */
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/quadec/src/jorv_quadecPriv.h"
#include "devices/src/jorv_device.h"
#include "devices/test/jorv_deviceTestUtil.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "sim/core/bus.h"
#include "sim/soc/i2c_model.h"
#include "sim/board/quadec_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

// Index of the one I2C bus that SetUp opens; it is also the deviceI2cInstId of the create records,
// so the driver and both decoder models have to agree on it.
constexpr UInt32 kBus = 2u;
// The models sit in the order of deviceI2cAddr: device 0 at kAddr0 carries channels 0 to 3, device
// 1 at kAddr1 carries channels 4 to 7.
constexpr UInt8 kAddr0 = 0x58u;
constexpr UInt8 kAddr1 = 0x5Au;

// Counts the matches of text in what has been printed since the last clear. The search resumes one
// character after each match, so overlapping matches count too.
size_t timesPrinted(const std::string &text)
{
    const std::string &all = sim::systemPrintText();
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
        count++;
    }
    return count;
}

/* A decoder model whose register writes can run a hook. */
class HookedQuadec : public sim::QuadecModel {
public:
    explicit HookedQuadec(UInt8 addr) : QuadecModel(addr) {}
    // Stays empty in tests that don't set it; an empty std::function tests false, and the write
    // then goes straight to the model.
    std::function<void(UInt8, UInt8)> onWrite;

protected:
    // The hook runs before the model takes the value, so whatever it reads from the model is the
    // state without the current write.
    void writeReg(UInt8 reg, UInt8 value) override
    {
        if (onWrite) {
            onWrite(reg, value);
        }
        QuadecModel::writeReg(reg, value);
    }
};

using RegWrites = std::vector<std::pair<UInt8, UInt8>>;

// Flattens the device's write log to register and value pairs in the order they arrived, so a test
// can compare a whole programming sequence, including the absence of extra writes.
RegWrites writesOf(const sim::I2cRegDevice &d)
{
    RegWrites out;
    for (const auto &w : d.regWrites()) {
        out.emplace_back(w.reg, w.value);
    }
    return out;
}

/* The value last written to reg, or -1. */
int lastValue(const sim::I2cRegDevice &d, UInt8 reg)
{
    // A register value is a UInt8, so -1 can't be mistaken for a real one: a register that was
    // never written differs from one written with 0.
    int v = -1;
    for (const auto &w : d.regWrites()) {
        if (w.reg == reg) {
            v = w.value;
        }
    }
    return v;
}

// Fixture with an initialised driver and two decoder models on kBus. Tests make handles with
// create() and issue commands with control(), both of which run in a simulated task because the
// driver may block there, and then inspect the models, the bus log, the printed text and the tick
// count.
class QuadecTest : public SimTest {
protected:
    void SetUp() override
    {
        sim::attachI2cModels();
        sim::i2cBus(kBus).attach(&q0_);
        sim::i2cBus(kBus).attach(&q1_);
        Jorv_DeviceInitParams p;
        const UInt32 regs[4] = {0x48028000u, 0x4802A000u, 0x4819C000u, 0x4819E000u};
        const UInt32 ints[4] = {41u, 42u, 42u, 0u};
        for (UInt32 i = 0u; i < 4u; i++) {
            p.i2cRegs[i] = regs[i];
            p.i2cIntNum[i] = ints[i];
            // Bus 2 alone is opened, at 400 kHz; the other three entries are marked as not opened.
            p.i2cClkKHz[i] = (i == kBus) ? 400u : JORV_DEVICE_I2C_NOT_OPENED;
        }
        p.isI2cInitReq = 1u;
        // The bus layer has to be up before the driver is used. The outer assertion checks that
        // the task finished, the inner one the result code.
        ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(Jorv_deviceI2cInit(&p), 0); }));
        ASSERT_EQ(Jorv_quadecInit(), TRLX_SOK);
        // Drops what the set-up itself left in the logs, so that tests can assert an empty bus log
        // or an exact list of writes.
        clearObservations();
    }

    // Empties the bus log, both write logs, the printed text and the system bus log together.
    // Tests also call it halfway, to look at one command separately from those before it.
    void clearObservations()
    {
        sim::i2cBus(kBus).clearLog();
        q0_.clearRegWrites();
        q1_.clearRegWrites();
        sim::clearSystemPrint();
        sim::busClearLog();
    }

    static Jorv_VideoDecoderCreateParams port(UInt32 numDevices)
    {
        Jorv_VideoDecoderCreateParams c;
        // The whole record is later compared with the handle's copy by memcmp, so padding and
        // unset fields need a defined value.
        memset(&c, 0, sizeof c);
        c.deviceI2cInstId = kBus;
        c.numDevicesAtPort = numDevices;
        c.deviceI2cAddr[0] = kAddr0;
        // Filled even when numDevices is 1: the driver then has to ignore the entry, and the
        // second model shows whether it did.
        c.deviceI2cAddr[1] = kAddr1;
        return c;
    }

    // Makes a handle that is expected to succeed. Refusal tests call Jorv_quadecCreate directly
    // instead, since this helper reports a null handle as a failure.
    Tdrv_Handle create(UInt32 numDevices = 2u)
    {
        Jorv_VideoDecoderCreateParams c = port(numDevices);
        // The start value 0x55 makes a status record that create leaves unwritten fail the check
        // below.
        Jorv_VideoDecoderCreateStatus st = {0x55};
        Tdrv_Handle h = nullptr;
        EXPECT_TRUE(sim::runInTask([&] { h = Jorv_quadecCreate(JORV_DRVID_QUADEC, 0u, &c, &st, nullptr); }));
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(st.retVal, TRLX_SOK);
        return h;
    }

    // Runs one control command in its own task and returns its code. A command that is still
    // blocked after maxTicks fails the expectation, with the report of blocked tasks as the
    // message.
    static Int32 control(Tdrv_Handle h, UInt32 cmd, void *args = nullptr, void *status = nullptr,
                         UInt32 maxTicks = 100000u)
    {
        // A value no driver code is expected to have, so a command that never returned isn't taken
        // for one with a result.
        Int32 rc = 0x7EADBEEF;
        EXPECT_TRUE(sim::runInTask([&] { rc = Jorv_quadecControl(h, cmd, args, status); }, 1, maxTicks))
            << sim::blockedReport();
        return rc;
    }

    std::string transcript() const { return sim::i2cBus(kBus).transcript(); }

    // Builds a mode record with cropping and the other unset fields at zero. As with port(),
    // clearing it whole is what makes the later memcmp with the handle's copy meaningful.
    static Jorv_VideoDecoderVideoModeParams mode(UInt32 standard, UInt32 captureMode, UInt32 ifMode, UInt32 system)
    {
        Jorv_VideoDecoderVideoModeParams m;
        memset(&m, 0, sizeof m);
        m.videoIfMode = ifMode;
        m.videoDataFormat = TRLX_DF_YUV422I_UYVY;
        m.standard = standard;
        m.videoCaptureMode = captureMode;
        m.videoSystem = system;
        return m;
    }

    // The bus is given the addresses of these members in SetUp, so they belong to the fixture and
    // last for the whole test.
    HookedQuadec q0_{kAddr0};
    HookedQuadec q1_{kAddr1};
};

/* ------------------------------------------------------- registration */

TEST_F(QuadecTest, InitRegistersTheDriverWithoutFrameOperations)
{
    const TRLX_DrvOps &ops = gJorv_quadecCommonObj.trlvDrvOps;
    EXPECT_EQ(ops.drvId, 0x400u);
    EXPECT_EQ(ops.create, &Jorv_quadecCreate);
    EXPECT_EQ(ops.deleteFxn, &Jorv_quadecDelete);
    EXPECT_EQ(ops.control, &Jorv_quadecControl);
    // The driver takes commands through control only; the four frame entries of its record stay
    // null.
    EXPECT_EQ(ops.queue, nullptr);
    EXPECT_EQ(ops.dequeue, nullptr);
    EXPECT_EQ(ops.processFrames, nullptr);
    EXPECT_EQ(ops.getProcessedFrames, nullptr);
    bool registered = false;
    for (const Tdm_Driver &d : gTdmDriverObjects) {
        // The match is on the address of the record: the driver manager has to refer to the
        // driver's own global object, not to an equal one.
        registered = registered || ((d.isUsed != 0u) && (d.drvOps == &ops));
    }
    EXPECT_TRUE(registered);
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty()); /* no device access */
}

TEST_F(QuadecTest, ASecondInitChangesNothing)
{
    /* Initialised by SetUp, with a handle open: its lock, pool and
     * registration stay as they are. */
    Tdrv_Handle h = create();
    // Taken after create(), so the baseline already contains the driver lock and the handle lock;
    // a second init that made a new lock would raise it.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    Semaphore_Handle lock = gJorv_quadecCommonObj.lock;
    EXPECT_EQ(Jorv_quadecInit(), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
    EXPECT_EQ(gJorv_quadecCommonObj.lock, lock);
    EXPECT_EQ(static_cast<const Jorv_QuadecObj *>(h)->state, JORV_QUADEC_OBJ_CREATED);
    EXPECT_EQ(gJorv_quadecCommonObj.trlvDrvOps.drvId, JORV_DRVID_QUADEC);
    // A repeated init is refused without an error message, unlike the failed inits of the next
    // test, which print one each.
    EXPECT_EQ(timesPrinted(" ERROR Jorv_quadecInit:"), 0u);
}

// Uses no fixture, because SetUp would already have initialised the driver; both failures need an
// init that starts from nothing.
TEST(QuadecInitTest, FailuresLeaveTheDriverClearedAndUnregistered)
{
    /* Registration refused (the slot is taken by another record): the
     * driver lock is deleted again. */
    static const TRLX_DrvOps squatter = {JORV_DRVID_QUADEC, nullptr, nullptr, nullptr,
                                         nullptr,           nullptr, nullptr, nullptr};
    ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    // The same code as for a repeated init, but reached through the refused registration, so here
    // the error is printed and the lock and the operations record are cleared.
    EXPECT_EQ(Jorv_quadecInit(), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), 0u);
    EXPECT_EQ(gJorv_quadecCommonObj.lock, nullptr);
    EXPECT_EQ(gJorv_quadecCommonObj.trlvDrvOps.create, nullptr);
    EXPECT_EQ(timesPrinted(" ERROR Jorv_quadecInit:"), 1u);

    // Starts the second scenario from a fresh system: the squatter's registration is gone and the
    // print count begins again, which is why one message is expected below and not two.
    sim::powerOnReset();
    // Makes the next semaphore creation fail. That is the driver lock, so init ends with
    // TRLX_EALLOC.
    sim::failNth(sim::Resource::Semaphore, 1);
    EXPECT_EQ(Jorv_quadecInit(), TRLX_EALLOC);
    EXPECT_EQ(timesPrinted(" ERROR Jorv_quadecInit:"), 1u);
    EXPECT_EQ(gJorv_quadecCommonObj.lock, nullptr);
}

// One create call: the arguments, which of the two records is left out, and the code expected in
// the status record. With nullStatus set there is nowhere to put a code, so retVal isn't compared.
struct CreateCase {
    const char *what;
    UInt32 drvId;
    UInt32 instanceId;
    bool nullArgs;
    bool nullStatus;
    UInt32 bus;
    UInt32 numDevices;
    Int32 retVal;
    // Has a default so that only the address cases need to name it; the others keep a valid second
    // address.
    UInt32 addr1 = 0x5Au; /* address of device 1 */
};

/* Test names show the case, not its bytes. */
void PrintTo(const CreateCase &c, std::ostream *os)
{
    *os << c.what;
}

class QuadecCreateTest : public QuadecTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(QuadecCreateTest, ChecksTheRecordAndTouchesNoDevice)
{
    const CreateCase c = GetParam();
    Jorv_VideoDecoderCreateParams args = port(c.numDevices);
    args.deviceI2cInstId = c.bus;
    args.deviceI2cAddr[1] = c.addr1;
    Jorv_VideoDecoderCreateStatus st = {0x55};
    // Starts as a non-null pointer, so a null result must come from create itself.
    Tdrv_Handle h = reinterpret_cast<Tdrv_Handle>(1);
    ASSERT_TRUE(sim::runInTask([&] {
        h = Jorv_quadecCreate(c.drvId, c.instanceId, c.nullArgs ? nullptr : &args, c.nullStatus ? nullptr : &st,
                              nullptr);
    }));
    if (c.nullStatus) {
        // A missing status record is enough for a refusal, even with otherwise valid arguments.
        EXPECT_EQ(h, nullptr) << c.what;
        EXPECT_EQ(st.retVal, 0x55) << c.what; /* nothing written */
    } else {
        EXPECT_EQ(st.retVal, c.retVal) << c.what;
        EXPECT_EQ(h != nullptr, c.retVal == TRLX_SOK) << c.what;
    }
    if (h != nullptr) {
        const Jorv_QuadecObj *obj = static_cast<const Jorv_QuadecObj *>(h);
        EXPECT_EQ(obj->state, 1u);
        // The pool is empty at this point, and the first handle gets index 0.
        EXPECT_EQ(obj->handleId, 0u);
        EXPECT_EQ(memcmp(&obj->createArgs, &args, sizeof args), 0);
    }
    // Create checks and copies the record without talking to the decoders, so a handle can be made
    // for a device that doesn't answer; the first command finds that out.
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty()) << c.what;
}

// A wrong driver id, instance or null record gives TRLX_EBADARGS, while bad contents of the record
// give TRLX_EINVALID_PARAMS. The address 0x100 is refused because the full value is checked: cut
// to eight bits it would be 0. Entries at or beyond numDevicesAtPort aren't checked, as the last
// case shows with address 0 and one device.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuadecCreateTest,
    ::testing::Values(CreateCase{"valid", 0x400u, 0u, false, false, 2u, 2u, TRLX_SOK},
                      CreateCase{"no devices", 0x400u, 0u, false, false, 2u, 0u, TRLX_SOK},
                      CreateCase{"no status record, valid otherwise", 0x400u, 0u, false, true, 2u, 2u, 0},
                      CreateCase{"wrong driver id", 0x401u, 0u, false, false, 2u, 2u, TRLX_EBADARGS},
                      CreateCase{"instance 1", 0x400u, 1u, false, false, 2u, 2u, TRLX_EBADARGS},
                      CreateCase{"no arguments", 0x400u, 0u, true, false, 2u, 2u, TRLX_EBADARGS},
                      CreateCase{"bus 4", 0x400u, 0u, false, false, 4u, 2u, TRLX_EINVALID_PARAMS},
                      CreateCase{"three devices", 0x400u, 0u, false, false, 2u, 3u, TRLX_EINVALID_PARAMS},
                      CreateCase{"device 1 at address 0", 0x400u, 0u, false, false, 2u, 2u, TRLX_EINVALID_PARAMS, 0x100u},
                      CreateCase{"device 1 at 0x80", 0x400u, 0u, false, false, 2u, 2u, TRLX_EINVALID_PARAMS, 0x80u},
                      CreateCase{"unused entry not checked", 0x400u, 0u, false, false, 2u, 1u, TRLX_SOK, 0u}));

TEST_F(QuadecTest, HandlePoolAndDelete)
{
    // Baseline with the driver lock alone; each handle adds one semaphore of its own, so four
    // handles give four more.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    Tdrv_Handle h[4];
    for (auto &x : h) {
        x = create();
    }
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems + 4u);
    Jorv_VideoDecoderCreateParams c = port(2u);
    Jorv_VideoDecoderCreateStatus st = {0};
    Tdrv_Handle fifth = reinterpret_cast<Tdrv_Handle>(1);
    ASSERT_TRUE(sim::runInTask([&] { fifth = Jorv_quadecCreate(0x400u, 0u, &c, &st, nullptr); }));
    EXPECT_EQ(fifth, nullptr);
    EXPECT_EQ(st.retVal, TRLX_EALLOC);

    ASSERT_TRUE(sim::runInTask([&] {
        EXPECT_EQ(Jorv_quadecDelete(h[2], nullptr), TRLX_SOK);
        // A second delete succeeds but must not delete the lock again: the count below drops from
        // four to three, not to two.
        EXPECT_EQ(Jorv_quadecDelete(h[2], nullptr), TRLX_SOK); /* again: nothing changes */
        EXPECT_EQ(Jorv_quadecDelete(nullptr, nullptr), TRLX_EBADARGS);
    }));
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems + 3u);
    /* A deleted handle is refused by control (its lock is gone). */
    EXPECT_EQ(control(h[2], TRLX_CMD_START), TRLX_EBADARGS);
    // The freed object is the only free one in the pool, so the new handle has to be the same
    // pointer.
    EXPECT_EQ(create(), h[2]);

    /* No handle lock: the object goes back. */
    ASSERT_TRUE(sim::runInTask([&] { EXPECT_EQ(Jorv_quadecDelete(h[1], nullptr), TRLX_SOK); }));
    // The slot freed from h[1] is claimed first and the lock is made afterwards; when that fails,
    // the slot has to become free again or the pool would lose it for good.
    sim::failNth(sim::Resource::Semaphore, 1); /* the handle lock cannot be made */
    ASSERT_TRUE(sim::runInTask([&] { fifth = Jorv_quadecCreate(0x400u, 0u, &c, &st, nullptr); }));
    EXPECT_EQ(fifth, nullptr);
    EXPECT_EQ(st.retVal, TRLX_EALLOC);
    EXPECT_EQ(gJorv_quadecCommonObj.quadecObj[1].state, 0u);
}

/* --------------------------------------------------- reset and patch */

TEST_F(QuadecTest, ResetDownloadsThePatchInChunksDeviceOneFirst)
{
    Tdrv_Handle h = create(2u);
    /* A second, higher-priority user of the bus records where it got its
     * turns: between the calls of the download, never inside one. */
    Semaphore_Handle go = Semaphore_create(0, nullptr);
    // What the hook and the watching task share. The waiting flag is true while the task is ready
    // for another turn; turns holds the patch size the model had at each turn.
    struct Watcher {
        Semaphore_Handle go;
        bool waiting;
        std::vector<size_t> turns;
        const sim::QuadecModel *dev;
    } watcher{go, true, {}, &q1_};
    // The first auto-increment write of a download call finds waiting set, clears it and posts
    // once; the remaining writes of that call find it clear. So each call gives the watcher a
    // single wake-up.
    auto poke = [&](UInt8 reg, UInt8) {
        if (reg == QUADEC_REG_VBUS_DATA_INC && watcher.waiting) {
            watcher.waiting = false;
            Semaphore_post(go);
        }
    };
    // Only device 1 is hooked, so the recorded turns describe its download and not that of device
    // 0.
    q1_.onWrite = poke;
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = 3;
    tp.arg0 = reinterpret_cast<UArg>(&watcher);
    ASSERT_NE(Task_create(
                  [](UArg arg, UArg) {
                      Watcher *w = reinterpret_cast<Watcher *>(arg);
                      for (;;) {
                          // Woken in the middle of a download call, the task then blocks on the
                          // bus lock until that call releases it. Its higher priority gives it the
                          // bus before the next call starts, so the size it records is taken at a
                          // chunk boundary.
                          Semaphore_pend(w->go, TARNOS_WAIT_FOREVER);
                          (void)Jorv_deviceI2cLock(kBus, TRUE);
                          w->turns.push_back(w->dev->patch().size());
                          (void)Jorv_deviceI2cLock(kBus, FALSE);
                          // Set again only after the bus is released, so the next chunk can raise
                          // a new turn.
                          w->waiting = true;
                      }
                  },
                  &tp),
              nullptr);

    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_RESET), TRLX_SOK);

    /* 43 calls of 256 bytes and one of 168. */
    ASSERT_EQ(watcher.turns.size(), 44u);
    for (size_t i = 0; i < 43u; i++) {
        // Turn 0 sees 256 bytes, turn 42 sees 43 * 256 = 11008, and the last turn adds the
        // remaining 168 for 11176. Any other size would mean the lock was given up inside a chunk.
        EXPECT_EQ(watcher.turns[i], 256u * (i + 1u));
    }
    EXPECT_EQ(watcher.turns[43], 11176u);

    for (const HookedQuadec *q : {&q1_, &q0_}) {
        ASSERT_EQ(q->patch().size(), JORV_QUADEC_PATCH_SIZE);
        EXPECT_EQ(memcmp(q->patch().data(), gJorv_quadecPatch.bytes, JORV_QUADEC_PATCH_SIZE), 0);
        EXPECT_TRUE(q->patchRunning());
        EXPECT_EQ(q->patchStarts(), 1u);
        /* Control byte: loading, loading and running, running. */
        std::vector<UInt8> ctrl;
        // The model logs indirect writes to all addresses, so the control byte's writes are picked
        // out by address; their order is the loading handshake.
        for (const auto &w : q->vbusWrites()) {
            if (w.addr == sim::QuadecModel::CTRL_ADDR) {
                ctrl.push_back(w.value);
            }
        }
        EXPECT_EQ(ctrl, (std::vector<UInt8>{0x01u, 0x03u, 0x02u}));
        /* The register sequence around the download. */
        const RegWrites w = writesOf(*q);
        // Four writes select all channels and set the address for reading the control byte, five
        // select and set it to loading, three set the patch address, then comes one write per
        // patch byte. The final eight are two control writes of three address bytes and one data
        // byte each.
        ASSERT_EQ(w.size(), 4u + 5u + 3u + JORV_QUADEC_PATCH_SIZE + 8u);
        const RegWrites head(w.begin(), w.begin() + 12);
        // Indirect addresses go out low byte first: 0xB00060 becomes 0x60, 0x00, 0xB0 in registers
        // 0xE8 to 0xEA, and 0x400000 becomes 0x00, 0x00, 0x40.
        EXPECT_EQ(head, (RegWrites{{0xFE, 0x0F}, {0xE8, 0x60}, {0xE9, 0x00}, {0xEA, 0xB0},
                                   {0xFE, 0x0F}, {0xE8, 0x60}, {0xE9, 0x00}, {0xEA, 0xB0}, {0xE0, 0x01},
                                   {0xE8, 0x00}, {0xE9, 0x00}, {0xEA, 0x40}}));
        const RegWrites tail(w.end() - 8, w.end());
        EXPECT_EQ(tail, (RegWrites{{0xE8, 0x60}, {0xE9, 0x00}, {0xEA, 0xB0}, {0xE0, 0x03},
                                   {0xE8, 0x60}, {0xE9, 0x00}, {0xEA, 0xB0}, {0xE0, 0x02}}));
    }
    /* Device 1 first, each with its 300-tick start wait and its chip id. */
    const std::string &out = sim::systemPrintText();
    const size_t dev1 = out.find(" QUADEC: 0x5a: Downloading patch ... \n");
    const size_t dev0 = out.find(" QUADEC: 0x58: Downloading patch ... \n");
    ASSERT_NE(dev1, std::string::npos);
    ASSERT_NE(dev0, std::string::npos);
    EXPECT_LT(dev1, dev0);
    EXPECT_EQ(timesPrinted(" QUADEC: 0x5a: Downloading patch ... DONE !!!\n"), 1u);
    EXPECT_EQ(timesPrinted(" QUADEC: 0x58: 5158:0002:012c\n"), 1u);
    // Two downloads with a start wait of 300 ticks each give at least 600.
    EXPECT_GE(sim::ticks(), 600u);
}

TEST_F(QuadecTest, ResetWithThePatchRunningOnlyReportsTheChipId)
{
    Tdrv_Handle h = create(1u);
    q0_.setPatchRunning(true);
    q0_.setChipId(0x1234u, 0x07u, 0x0A0Bu);
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_RESET), TRLX_SOK);
    // Just the four writes needed to read the control byte. It says the patch runs, so nothing is
    // downloaded.
    EXPECT_EQ(writesOf(q0_), (RegWrites{{0xFE, 0x0F}, {0xE8, 0x60}, {0xE9, 0x00}, {0xEA, 0xB0}}));
    // The chip line prints id, revision and firmware version as four hex digits each: 0x1234, 0x07
    // and 0x0A0B become 1234:0007:0a0b.
    EXPECT_EQ(sim::systemPrintText(), " QUADEC: 0x58: Patch is already running.\n"
                                      " QUADEC: 0x58: 1234:0007:0a0b\n");
    EXPECT_TRUE(q1_.regWrites().empty());
    // Without a download there is no start wait, so a repeated reset costs no ticks.
    EXPECT_EQ(sim::ticks(), 0u);
}

TEST_F(QuadecTest, ResetOfAnAbsentDeviceFails)
{
    Tdrv_Handle h = create(2u);
    // Device 1 is reset first, so its failure comes before any access to device 0.
    q1_.absent = true;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_RESET), TRLX_ETIMEOUT);
    EXPECT_TRUE(q0_.regWrites().empty()); /* the first failure ends the command */
    /* The handle stays usable. */
    q1_.absent = false;
    q0_.setPatchRunning(true);
    q1_.setPatchRunning(true);
    // Succeeding here also shows that the failed command gave back the handle lock; otherwise this
    // call would block.
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_RESET), TRLX_SOK);
}

/* ---------------------------------------------------------- video modes */

struct ModeCase {
    // One mode request and the register values it must produce. Register 0xB0 is given per device
    // because its cascade bit can differ between the two; 0xB1 is the same for both.
    const char *what;
    UInt32 standard;
    UInt32 captureMode;
    UInt32 ifMode;
    UInt32 crop;
    UInt8 b0Dev1;
    UInt8 b0Dev0;
    UInt8 b1;
};

void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.what;
}

class QuadecModeTest : public QuadecTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(QuadecModeTest, WritesTheOutputRegistersOfEachDevice)
{
    const ModeCase c = GetParam();
    Tdrv_Handle h = create(2u);
    // Setting a mode starts with a reset. With the patch marked as running, that reset skips the
    // downloads and their waits.
    q0_.setPatchRunning(true);
    q1_.setPatchRunning(true);
    Jorv_VideoDecoderVideoModeParams m = mode(c.standard, c.captureMode, c.ifMode, JORV_VIDEO_DECODER_VIDEO_SYSTEM_NTSC);
    m.videoCropEnable = c.crop;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_MODE, &m), TRLX_SOK) << c.what;
    EXPECT_EQ(lastValue(q1_, 0xB0), c.b0Dev1) << c.what;
    EXPECT_EQ(lastValue(q0_, 0xB0), c.b0Dev0) << c.what;
    for (const HookedQuadec *q : {&q0_, &q1_}) {
        EXPECT_EQ(lastValue(*q, 0xB1), c.b1) << c.what;
        // A mode change leaves the output ports disabled; TRLX_CMD_START enables them.
        EXPECT_EQ(lastValue(*q, 0xB2), 0x20) << c.what; /* outputs off */
        EXPECT_EQ(lastValue(*q, 0x0E), 0xFF) << c.what;
        EXPECT_EQ(lastValue(*q, 0xBA), 0x01) << c.what;
    }
    // The accepted record is kept in the handle unchanged, cropping flag included.
    EXPECT_EQ(memcmp(&static_cast<Jorv_QuadecObj *>(h)->videoModeParams, &m, sizeof m), 0);
}

// In the first case 0xBF splits into interleave 2, channels 3, 16-bit 1, cascade 1 and resolution
// 3; device 0 has 0xBB, the same without cascade (0x04). For 0xB1, pixel multiplexing gives 0x10 |
// 0x06 | 0x01 = 0x17, and a cropped single channel gives 0x10 | 0x40 | 0x01 = 0x51. Modes without
// an 8-channel standard give both devices equal values.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuadecModeTest,
    ::testing::Values(
        ModeCase{"8ch CIF line-mux 16-bit", TRLX_STD_MUX_8CH_CIF, 1u, 1u, 0u, 0xBFu, 0xBBu, 0x10u},
        ModeCase{"8ch half D1 pixel-mux 8-bit", TRLX_STD_MUX_8CH_HALF_D1, 2u, 0u, 0u, 0x76u, 0x72u, 0x17u},
        ModeCase{"2ch CIF as 4ch D1", TRLX_STD_MUX_2CH_CIF, 1u, 0u, 0u, 0xA0u, 0xA0u, 0x10u},
        ModeCase{"2ch D1 split line", TRLX_STD_MUX_2CH_D1, 7u, 0u, 1u, 0xD0u, 0xD0u, 0x50u},
        ModeCase{"4ch CIF", TRLX_STD_MUX_4CH_CIF, 1u, 0u, 0u, 0xA3u, 0xA3u, 0x10u},
        ModeCase{"4ch half D1", TRLX_STD_MUX_4CH_HALF_D1, 3u, 0u, 0u, 0xA2u, 0xA2u, 0x10u},
        ModeCase{"D1 single channel", TRLX_STD_D1, 0u, 0u, 1u, 0x00u, 0x00u, 0x51u},
        ModeCase{"CIF single channel 16-bit", TRLX_STD_CIF, 0u, 1u, 0u, 0x0Bu, 0x0Bu, 0x11u},
        ModeCase{"half D1", TRLX_STD_HALF_D1, 1u, 0u, 0u, 0x82u, 0x82u, 0x10u},
        ModeCase{"1080p as 4ch D1", TRLX_STD_1080P_60, 1u, 0u, 0u, 0xA0u, 0xA0u, 0x10u}));

TEST_F(QuadecTest, ModeRunsTheExtendedSettingsUnlessAutoDetect)
{
    Tdrv_Handle h = create(2u);
    q0_.setPatchRunning(true);
    q1_.setPatchRunning(true);
    Jorv_VideoDecoderVideoModeParams m = mode(TRLX_STD_MUX_4CH_D1, 1u, 0u, JORV_VIDEO_DECODER_VIDEO_SYSTEM_PAL);
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_MODE, &m), TRLX_SOK);
    for (const HookedQuadec *q : {&q0_, &q1_}) {
        std::vector<std::pair<UInt32, UInt8>> set;
        for (const auto &w : q->vbusWrites()) {
            // Control byte writes share the same log and are left out, so what remains should be
            // the indirect set alone.
            if (w.addr != sim::QuadecModel::CTRL_ADDR) {
                set.emplace_back(w.addr, w.value);
            }
        }
        // The table has 62 entries; the last one is the terminator and must end the walk without
        // being written.
        ASSERT_EQ(set.size(), 61u);
        for (size_t i = 0; i < set.size(); i++) {
            EXPECT_EQ(set[i].first, gJorv_quadecVbusAddrValueSet[i].addr);
            EXPECT_EQ(set[i].second, gJorv_quadecVbusAddrValueSet[i].value);
        }
        EXPECT_EQ(set.front().first, 0x403E50u);
        EXPECT_EQ(set.back().first, 0x403EA9u);
        EXPECT_EQ(q->channelReg(0u, 0x0Du), 2u); /* PAL */
        EXPECT_EQ(q->channelReg(3u, 0x19u), 0x21u);
        EXPECT_EQ(q->peekReg(0xD5u), 0x08u);
    }
    /* The indirect set goes device 0 first; mode and enable device 1 first. */
    std::string order;
    for (const sim::I2cEvent &e : sim::i2cBus(kBus).log()) {
        if (e.kind == sim::I2cEvent::Kind::Address && order.size() < 64u) {
            const char d = (e.addr == kAddr0) ? '0' : '1';
            // Only a change of device adds a character, so a run of transfers to one device counts
            // once, and steps that meet on the same device merge.
            if (order.empty() || order.back() != d) {
                order += d;
            }
        }
    }
    /* reset 1, 0; mode 1, 0; indirect set 0, 1; nine registers 1, 0; enable 1, 0 */
    EXPECT_EQ(order, "10101010");

    /* Auto-detect: neither the indirect set nor the nine registers. */
    clearObservations();
    m.videoSystem = JORV_VIDEO_DECODER_VIDEO_SYSTEM_AUTO_DETECT;
    q0_.pokeReg(0xD5u, 0u);
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_MODE, &m), TRLX_SOK);
    for (const HookedQuadec *q : {&q0_, &q1_}) {
        for (const auto &w : q->regWrites()) {
            // The reset still sets an indirect address to read the control byte, but with the
            // patch running it writes no indirect data, so register 0xE0 stays untouched.
            EXPECT_NE(w.reg, 0xE0u);
            EXPECT_NE(w.reg, 0x0Du);
            EXPECT_NE(w.reg, 0xD5u);
        }
        EXPECT_EQ(lastValue(*q, 0xBA), 0x01);
    }
}

TEST_F(QuadecTest, ModeWithoutDevicesOrRecord)
{
    Tdrv_Handle none = create(0u);
    Jorv_VideoDecoderVideoModeParams m = mode(TRLX_STD_MUX_4CH_D1, 1u, 0u, JORV_VIDEO_DECODER_VIDEO_SYSTEM_NTSC);
    for (UInt32 cmd : {TRLX_CMD_START, TRLX_CMD_STOP, JORV_VIDDEC_CMD_RESET}) {
        // With no devices there is nothing to loop over, and the command succeeds without a
        // transfer.
        EXPECT_EQ(control(none, cmd), TRLX_SOK) << cmd;
    }
    EXPECT_EQ(control(none, JORV_VIDDEC_CMD_SET_VIDEO_MODE, &m), TRLX_SOK);
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty());
    Jorv_VideoDecoderChipIdParams id = {0u};
    Jorv_VideoDecoderChipIdStatus st;
    // This command names a device, and even device 0 is out of range for an empty port.
    EXPECT_EQ(control(none, JORV_VIDDEC_CMD_GET_CHIP_ID, &id, &st), TRLX_EBADARGS);
    Tdrv_Handle h = create(2u);
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_MODE, nullptr), TRLX_EBADARGS);
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty());
}

/* ------------------------------------------------------------- status */

TEST_F(QuadecTest, StatusWithAndWithoutLock)
{
    Tdrv_Handle h = create(2u);
    // The models number their own channels from 0, so channel 5 of the port is channel 1 of device
    // 1.
    q1_.setSignal(1u, true, true, 3u);   /* channel 5: PAL */
    q0_.setSignal(2u, true, false, 1u);  /* channel 2: NTSC */
    struct Expect {
        UInt32 channel;
        Jorv_VideoDecoderVideoStatus st;
    };
    // The 50 Hz channel reports 288 lines and 20000, which is 1000000 / 50; the 60 Hz one reports
    // 240 lines and 1000000 / 60 rounded to 16667. Channel 0 has no signal, and its record is all
    // zero.
    const Expect cases[] = {
        {5u, {1u, 720u, 288u, 20000u, 1u}},
        {2u, {1u, 720u, 240u, 16667u, 1u}},
        {0u, {0u, 0u, 0u, 0u, 0u}},
    };
    for (const Expect &c : cases) {
        Jorv_VideoDecoderVideoStatusParams p = {c.channel};
        Jorv_VideoDecoderVideoStatus st;
        // Filled with a pattern so that a field the driver leaves unwritten is noticed, above all
        // in the case that expects zeros.
        memset(&st, 0xA5, sizeof st);
        const UInt32 start = sim::ticks();
        EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, &st), TRLX_SOK) << c.channel;
        EXPECT_EQ(memcmp(&st, &c.st, sizeof st), 0) << c.channel;
        /* A locked channel answers after one 100-tick poll, none after five. */
        EXPECT_EQ(sim::ticks() - start, c.st.isVideoDetect ? 100u : 500u) << c.channel;
    }
    // The read select is a mask with one bit per channel of the device: channel 5 is local channel
    // 1, so 0x02. Device 0 shows 0x01 because channel 0 was the last one asked for.
    EXPECT_EQ(lastValue(q1_, 0xFF), 0x02);
    EXPECT_EQ(lastValue(q0_, 0xFF), 0x01);
}

TEST_F(QuadecTest, StatusChannelChecks)
{
    Tdrv_Handle h = create(1u);
    Jorv_VideoDecoderVideoStatus st;
    // Two different limits: channel 8 is beyond the eight channels a port can have, whereas
    // channel 5 is a possible number whose device this one-device port doesn't have.
    for (const auto &c : {std::make_pair(8u, TRLX_EBADARGS), std::make_pair(5u, TRLX_EINVALID_PARAMS)}) {
        Jorv_VideoDecoderVideoStatusParams p = {c.first};
        memset(&st, 0xA5, sizeof st);
        EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, &st), c.second);
        const Jorv_VideoDecoderVideoStatus zero = {};
        // A refused request still clears the caller's record, so old status can't be taken for
        // new.
        EXPECT_EQ(memcmp(&st, &zero, sizeof st), 0);
    }
    Jorv_VideoDecoderVideoStatusParams p = {0u};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, nullptr), TRLX_EBADARGS);
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, nullptr, &st), TRLX_EBADARGS);
    /* Never a transfer for a device that is not there. */
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty());
    EXPECT_EQ(sim::ticks(), 0u);
}

/* ------------------------------------------------------ colour and more */

struct ColorCase {
    // One colour request and the exact list of writes it must cause on the channel's device.
    const char *what;
    UInt32 channel;
    UInt32 bri, con, sat, hue;
    RegWrites expected;
};

void PrintTo(const ColorCase &c, std::ostream *os)
{
    *os << c.what;
}

class QuadecColorTest : public QuadecTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(QuadecColorTest, WritesOneListToTheChannelsDevice)
{
    const ColorCase &c = GetParam();
    Tdrv_Handle h = create(2u);
    // The value 0x33 appears in no expected list: the driver writes no register for that field.
    Jorv_VideoDecoderColorParams p = {c.channel, c.bri, c.con, c.sat, 0x33u, c.hue};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_COLOR, &p), TRLX_SOK) << c.what;
    // Four channels per device, so channels 4 to 7 go to device 1 and the other device must stay
    // silent.
    const HookedQuadec &target = (c.channel >= 4u) ? q1_ : q0_;
    const HookedQuadec &other = (c.channel >= 4u) ? q0_ : q1_;
    EXPECT_EQ(writesOf(target), c.expected) << c.what;
    EXPECT_TRUE(other.regWrites().empty()) << c.what;
}

// 0xFFFFFFFF asks for the default 0x80, and 0xFFFFFFFE leaves the register out of the list; other
// values keep their low eight bits, so 0x140 is written as 0x40. The list opens with the write
// select, one bit for the local channel: channel 6 is local channel 2, hence 0x04. It is sent even
// when no colour register follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuadecColorTest,
    ::testing::Values(
        ColorCase{"defaults", 1u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                  {{0xFE, 0x02}, {0x10, 0x80}, {0x11, 0x80}, {0x13, 0x80}, {0x14, 0x80}}},
        ColorCase{"all unchanged", 6u, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, {{0xFE, 0x04}}},
        ColorCase{"values, low 8 bits", 3u, 0x140u, 0x7Fu, 0xFFFFFFFEu, 0x1u,
                  {{0xFE, 0x08}, {0x10, 0x40}, {0x11, 0x7F}, {0x14, 0x01}}},
        ColorCase{"mixed", 4u, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x90u, 0xFFFFFFFEu,
                  {{0xFE, 0x01}, {0x11, 0x80}, {0x13, 0x90}}}));

TEST_F(QuadecTest, ColourOnAMissingDeviceTouchesNothing)
{
    Tdrv_Handle h = create(1u);
    Jorv_VideoDecoderColorParams p = {5u, 1u, 2u, 3u, 4u, 5u};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_COLOR, &p), TRLX_EINVALID_PARAMS);
    p.channelNum = 8u;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_COLOR, &p), TRLX_EBADARGS);
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_SET_VIDEO_COLOR, nullptr), TRLX_EBADARGS);
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty());
    /* The device of channel 5 is configured but does not answer: time-out code. */
    Tdrv_Handle two = create(2u);
    q1_.absent = true;
    p.channelNum = 5u;
    EXPECT_EQ(control(two, JORV_VIDDEC_CMD_SET_VIDEO_COLOR, &p), TRLX_ETIMEOUT);
}

TEST_F(QuadecTest, StartAndStopSwitchTheOutputPortsOnly)
{
    Tdrv_Handle h = create(2u);
    // Different start values show that the driver reads the register and changes only the enable
    // bits 0x05: 0x20 becomes 0x25 and 0x28 becomes 0x2D, and stop brings both back.
    q0_.pokeReg(0xB2u, 0x20u);
    q1_.pokeReg(0xB2u, 0x28u);
    EXPECT_EQ(control(h, TRLX_CMD_START), TRLX_SOK);
    EXPECT_EQ(q0_.peekReg(0xB2u), 0x25u);
    EXPECT_EQ(q1_.peekReg(0xB2u), 0x2Du);
    EXPECT_EQ(writesOf(q1_), (RegWrites{{0xFE, 0x0F}, {0xB2, 0x2D}}));
    EXPECT_EQ(control(h, TRLX_CMD_STOP), TRLX_SOK);
    EXPECT_EQ(q0_.peekReg(0xB2u), 0x20u);
    EXPECT_EQ(q1_.peekReg(0xB2u), 0x28u);
    q0_.absent = true;
    EXPECT_EQ(control(h, TRLX_CMD_START), TRLX_ETIMEOUT);
}

TEST_F(QuadecTest, ChipIdOfEachDevice)
{
    Tdrv_Handle h = create(2u);
    q1_.setChipId(0xABCDu, 0x03u, 0x0102u);
    Jorv_VideoDecoderChipIdParams p = {1u};
    Jorv_VideoDecoderChipIdStatus st = {9u, 9u, 9u};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st), TRLX_SOK);
    EXPECT_EQ(st.chipId, 0xABCDu);
    EXPECT_EQ(st.chipRevision, 0x03u);
    EXPECT_EQ(st.firmwareVersion, 0x0102u);
    p.deviceNum = 2u;
    // Set to non-zero again so that the check for a cleared record after the refusal proves
    // something.
    st = {9u, 9u, 9u};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st), TRLX_EBADARGS);
    EXPECT_EQ(st.chipId, 0u); /* cleared */
    p.deviceNum = 0u;
    q0_.absent = true;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st), TRLX_ETIMEOUT);
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_GET_CHIP_ID, &p, nullptr), TRLX_EBADARGS);
}

TEST_F(QuadecTest, NoiseFilterAndAudio)
{
    Tdrv_Handle h = create(2u);
    Jorv_QuadecVideoNfParams nf = {6u, 0u, 1u, 0x1A5u};
    EXPECT_EQ(control(h, JORV_QUADEC_CMD_SET_VIDEO_NF, &nf), TRLX_SOK);
    // Channel 6 is local channel 2, so the select is 0x04. The limit 0x1A5 keeps its low byte
    // 0xA5, and 0x19 is the base 0x08 with the colour killer 0x10 and the filter-off bit 0x01.
    EXPECT_EQ(writesOf(q1_), (RegWrites{{0xFE, 0x04}, {0x5C, 0xA5}, {0x5D, 0x19}}));
    EXPECT_EQ(q1_.channelReg(2u, 0x5Du), 0x19u);
    nf = {1u, 1u, 0u, 0x10u};
    EXPECT_EQ(control(h, JORV_QUADEC_CMD_SET_VIDEO_NF, &nf), TRLX_SOK);
    // With both flags the other way round only the base value 0x08 is left.
    EXPECT_EQ(q0_.channelReg(1u, 0x5Du), 0x08u);
    nf.channelNum = 8u;
    EXPECT_EQ(control(h, JORV_QUADEC_CMD_SET_VIDEO_NF, &nf), TRLX_EBADARGS);

    clearObservations();
    Jorv_QuadecAudioModeParams a = {1u, 44100u, 1u, 1u, 1u, 0u, 0x1Bu, 1u};
    EXPECT_EQ(control(h, JORV_QUADEC_CMD_SET_AUDIO_MODE, &a), TRLX_SOK);
    // The rate 44100 ends up with the same register value as 16 kHz, 0x00. 0x7C is the base 0x40
    // with all four option bits. The volume 0x1B is cut to four bits, 0xB, and copied into both
    // nibbles: 0xB * 0x11 = 0xBB.
    EXPECT_EQ(writesOf(q1_), (RegWrites{{0xFE, 0x0F}, {0xC0, 0x00}, {0xC4, 0x01}, {0xC8, 0x00}, {0xC3, 0x7C},
                                        {0xFE, 0x0F}, {0xC1, 0xBB}, {0xC2, 0xBB}}));
    // The mode registers go to the device named in the record, but the volume is written to every
    // device of the port.
    EXPECT_EQ(writesOf(q0_), (RegWrites{{0xFE, 0x0F}, {0xC1, 0xBB}, {0xC2, 0xBB}}));
    /* Volume goes device 0 first. */
    const auto &log = sim::i2cBus(kBus).log();
    UInt8 lastAddr = 0u;
    for (const auto &e : log) {
        if (e.kind == sim::I2cEvent::Kind::Address) {
            lastAddr = e.addr;
        }
    }
    EXPECT_EQ(lastAddr, kAddr1);

    clearObservations();
    // The opposite settings: 8000 selects 0x02, four slots and cascade stage 2 are written as
    // given, and with the flags off the mode register holds only its base 0x40.
    a = {0u, 8000u, 0u, 0u, 0u, 2u, 3u, 4u};
    EXPECT_EQ(control(h, JORV_QUADEC_CMD_SET_AUDIO_MODE, &a), TRLX_SOK);
    EXPECT_EQ(lastValue(q0_, 0xC0), 0x02);
    EXPECT_EQ(lastValue(q0_, 0xC4), 0x04);
    EXPECT_EQ(lastValue(q0_, 0xC8), 0x02);
    EXPECT_EQ(lastValue(q0_, 0xC3), 0x40);
    a.deviceNum = 2u;
    EXPECT_EQ(control(h, JORV_QUADEC_CMD_SET_AUDIO_MODE, &a), TRLX_EBADARGS);
}

TEST_F(QuadecTest, RegisterReadAndWriteUseTheLayersCodes)
{
    Tdrv_Handle h = create(2u);
    // The lists are placed in host memory because the driver refuses register lists from
    // elsewhere.
    UInt8 *regs = extdevtest::hostBytes({0x90u, 0x91u});
    UInt8 *vals = extdevtest::hostBytes({0x12u, 0x34u});
    Jorv_VideoDecoderRegRdWrParams p = {1u, 2u, regs, vals};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_WRITE, &p), TRLX_SOK);
    // Registers go out exactly as listed. The caller has to write register 0xFE or 0xFF itself if
    // a register exists per channel.
    EXPECT_EQ(writesOf(q1_), (RegWrites{{0x90, 0x12}, {0x91, 0x34}})); /* no channel select */
    UInt8 *back = extdevtest::hostBytes({0u, 0u});
    p.regValue8 = back;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_READ, &p), TRLX_SOK);
    EXPECT_EQ(back[0], 0x12u);
    EXPECT_EQ(back[1], 0x34u);

    clearObservations();
    // Each step below breaks one field and restores the one before, so every refusal has a single
    // cause; 257 registers is too long a list.
    p.deviceNum = 2u;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EBADARGS);
    p.deviceNum = 0u;
    p.numRegs = 0u;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_WRITE, &p), TRLX_EBADARGS);
    p.numRegs = 1u;
    p.regAddr = nullptr;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EBADARGS);
    p.regAddr = regs;
    p.numRegs = 257u;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EBADARGS);
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty());
    /* A device that does not answer: the layer's own code. */
    p.numRegs = 1u;
    q0_.absent = true;
    // Register access passes on the code of the layer below, so an absent device gives TRLX_EFAIL
    // here where the driver's own sequences give TRLX_ETIMEOUT.
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EFAIL);
}

/* Unsupported codes and refusals take no lock: they return even while the
 * handle lock is held by a long command. */
TEST_F(QuadecTest, UnsupportedCodesAndRefusalsTakeNoLock)
{
    Tdrv_Handle h = create(2u);
    Jorv_QuadecObj *obj = static_cast<Jorv_QuadecObj *>(h);
    // Stands in for a long command that holds the handle. A control call that tried to take the
    // lock would now block until its tick limit and fail the test.
    ASSERT_TRUE(Semaphore_pend(obj->lock, TARNOS_NO_WAIT));
    for (UInt32 cmd : {3u, 4u, 0x10060005u, 0x10060006u, 0x10060007u, 0x1006000Au, 0x10061002u, 0x10070000u,
                       0x10070001u, 0u}) {
        EXPECT_EQ(control(h, cmd), TRLX_EUNSUPPORTED_CMD) << std::hex << cmd;
    }
    Jorv_VideoDecoderRegRdWrParams p = {2u, 1u, nullptr, nullptr};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_WRITE, &p), TRLX_EBADARGS);
    EXPECT_EQ(control(nullptr, TRLX_CMD_START), TRLX_EBADARGS);
    int foreign = 0;
    // A pointer that isn't an object of the driver's pool is refused like a null handle.
    EXPECT_EQ(control(&foreign, TRLX_CMD_START), TRLX_EBADARGS);
    // Still 0, so none of the refused calls posted a lock it hadn't taken.
    EXPECT_EQ(Semaphore_getCount(obj->lock), 0);
    Semaphore_post(obj->lock);
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty());
    EXPECT_NE(timesPrinted("UNSUPPORTED_CMD: 0x10060005"), 0u);
}

/* A register list outside host memory is refused before the handle lock,
 * the bus lock or the bus. */
class QuadecBadRegListTest : public QuadecTest, public ::testing::WithParamInterface<extdevtest::BadRegListCase> {};

TEST_P(QuadecBadRegListTest, IsRefusedBeforeAnyLockOrTransfer)
{
    Tdrv_Handle h = create(2u);
    extdevtest::RegListTarget t;
    t.control = [h](UInt32 cmd, Jorv_VideoDecoderRegRdWrParams *rec) { return control(h, cmd, rec); };
    // The helper gets the handle lock as well as the command, so it can check that the refusal
    // comes without waiting for it.
    t.handleLock = static_cast<Jorv_QuadecObj *>(h)->lock;
    t.deviceNum = 1u;
    extdevtest::expectBadRegListRefused(GetParam(), t);
    EXPECT_TRUE(q0_.regWrites().empty());
    EXPECT_TRUE(q1_.regWrites().empty());
}

// Covers records whose own fields are wrong while both lists are valid host memory, so the refusal
// can't be due to the list addresses.
TEST_F(QuadecTest, MalformedRegisterRecordsAreBadArguments)
{
    Tdrv_Handle h = create(2u);
    extdevtest::RegListTarget t;
    t.control = [h](UInt32 cmd, Jorv_VideoDecoderRegRdWrParams *rec) { return control(h, cmd, rec); };
    t.handleLock = static_cast<Jorv_QuadecObj *>(h)->lock;
    t.deviceNum = 1u;
    extdevtest::expectMalformedRegRecordsRefused(t, extdevtest::hostBytes({0x90u, 0x91u}),
                                                 extdevtest::hostBytes({0x12u, 0x34u}));
    EXPECT_TRUE(q1_.regWrites().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, QuadecBadRegListTest, ::testing::ValuesIn(extdevtest::kBadRegListCases));

/* Register lists are bytes: one at an odd address in host memory is the
 * host's to hand over. */
TEST_F(QuadecTest, RegisterListsAtOddHostAddressesAreAccepted)
{
    Tdrv_Handle h = create(2u);
    UInt8 *regs = extdevtest::hostBytes({0x00u, 0x90u, 0x91u});
    UInt8 *vals = extdevtest::hostBytes({0x00u, 0x56u, 0x78u});
    // The first byte of each list is only there to shift the start by one; the record points at
    // the second byte, and its two registers are 0x90 and 0x91.
    Jorv_VideoDecoderRegRdWrParams p = {0u, 2u, regs + 1, vals + 1};
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_WRITE, &p), TRLX_SOK);
    EXPECT_EQ(writesOf(q0_), (RegWrites{{0x90, 0x56}, {0x91, 0x78}}));
    // Clears what was just written, so the values compared below must have come from the device.
    vals[1] = 0u;
    vals[2] = 0u;
    EXPECT_EQ(control(h, JORV_VIDDEC_CMD_REG_READ, &p), TRLX_SOK);
    EXPECT_EQ(vals[1], 0x56u);
    EXPECT_EQ(vals[2], 0x78u);
}

} // namespace
