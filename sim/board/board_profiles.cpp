/*
 * Keeps one static set of device models for every profile and decides which of them sit on the
 * bus. selectBoard() takes all of them off, attaches those of the requested profile and last
 * records the choice in gBoard. The same detaching runs from a reset hook, registered on the first
 * selection. The accessors return the same objects whatever is attached.
 */
#include "sim/board/board_profiles.h"

#include "sim/core/sim.h"
#include "sim/core/snapshot.h"

namespace sim {

namespace {

struct Devices {
    QuadecModel quadec[4] = {QuadecModel(0x58u, "quadec0"), QuadecModel(0x5Cu, "quadec1"),
                             QuadecModel(0x5Au, "quadec2"), QuadecModel(0x5Eu, "quadec3")};
    HdmiTxModel hdmiTx;
    HdmiRxModel hdmiRx;
    DigitorModel digitor;
    FiltraModel filtra;
    IoExpanderModel expA{0x27u, "io-expander-27"};
    IoExpanderModel exp21{0x21u, "io-expander-21"};
};

Board gBoard = Board::Empty;

Devices &devices()
{
    static Devices d;
    // The initialiser runs once, after d exists, so the models and gBoard are registered for
    // snapshots a single time however often devices() is called.
    static const bool kept = [] {
        snapshotByCopy(&d);
        snapshotByCopy(&gBoard);
        return true;
    }();
    (void)kept;
    return d;
}
bool gHooked = false;

// Detaches without asking which models are attached, so it serves after any profile and also as
// the reset hook.
void detachAll()
{
    Devices &d = devices();
    I2cBus &bus = i2cBus(BOARD_I2C_BUS);
    for (QuadecModel &q : d.quadec) {
        bus.detach(&q);
    }
    bus.detach(&d.hdmiTx);
    d.hdmiRx.detach(bus);
    bus.detach(&d.digitor);
    bus.detach(&d.filtra);
    bus.detach(&d.expA);
    bus.detach(&d.exp21);
    gBoard = Board::Empty;
}

struct Name {
    Board board;
    const char *name;
};
constexpr Name kNames[] = {
    {Board::Empty, "empty"}, {Board::Vs, "vs"}, {Board::VcRevA, "vc-a"}, {Board::VcRevB, "vc-b"},
    {Board::Catalog, "catalog"},
};

} // namespace

void selectBoard(Board board)
{
    if (!gHooked) {
        gHooked = true;
        addResetHook([] { detachAll(); });
    }
    attachI2cModels();
    // Must precede the switch, or a device of the old profile would keep answering. It also sets
    // gBoard to Empty, which is why gBoard is assigned only after the switch.
    detachAll();
    Devices &d = devices();
    I2cBus &bus = i2cBus(BOARD_I2C_BUS);
    switch (board) {
    case Board::Empty:
        break;
    case Board::Vs:
        for (QuadecModel &q : d.quadec) {
            bus.attach(&q);
        }
        bus.attach(&d.hdmiTx);
        break;
    case Board::VcRevA:
    case Board::VcRevB:
        bus.attach(&d.digitor);
        d.hdmiRx.attach(bus);
        bus.attach(&d.hdmiTx);
        if (board == Board::VcRevA) {
            bus.attach(&d.expA);
            bus.attach(&d.filtra);
        } else {
            bus.attach(&d.exp21);
        }
        break;
    case Board::Catalog:
        bus.attach(&d.digitor);
        bus.attach(&d.exp21);
        break;
    }
    gBoard = board;
}

Board selectedBoard() { return gBoard; }

const char *boardName(Board board)
{
    for (const Name &n : kNames) {
        if (n.board == board) {
            return n.name;
        }
    }
    // A value outside the table gives "?", so callers never get a null pointer.
    return "?";
}

bool boardFromName(const std::string &name, Board *board)
{
    // The alias is handled here because kNames holds one name per board; boardName() then gives
    // back "vc-a".
    if (name == "vc") {
        *board = Board::VcRevA;
        return true;
    }
    for (const Name &n : kNames) {
        if (name == n.name) {
            *board = n.board;
            return true;
        }
    }
    // An unknown name leaves *board untouched.
    return false;
}

std::vector<Board> allBoards()
{
    std::vector<Board> out;
    for (const Name &n : kNames) {
        out.push_back(n.board);
    }
    return out;
}

// The mask wraps the port into the array: port 5 gives quadec1. Ports follow the array order, so
// port 2 is the decoder at 0x5A.
QuadecModel &boardQuadec(UInt32 port) { return devices().quadec[port & 3u]; }
HdmiTxModel &boardHdmiTx() { return devices().hdmiTx; }
HdmiRxModel &boardHdmiRx() { return devices().hdmiRx; }
DigitorModel &boardDigitor() { return devices().digitor; }
FiltraModel &boardFiltra() { return devices().filtra; }
IoExpanderModel &boardVcExpanderA() { return devices().expA; }
IoExpanderModel &boardExpander21() { return devices().exp21; }

} // namespace sim
