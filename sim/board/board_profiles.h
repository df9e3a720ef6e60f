/*
 * Board profiles: which external devices answer on the board's I2C bus 2.
 *
 *   empty     no device
 *   vs        four-channel decoders at 0x58, 0x5C, 0x5A, 0x5E; HDMI
 *             transmitter at 0x39
 *   vc-a      digitizer 0x5D, HDMI receiver 0x30 (+0x34), HDMI transmitter
 *             0x39; daughter card revision A: I/O expander 0x27, FILTRA 0x2C
 *   vc-b      as vc-a with the revision B card: I/O expander 0x21 (FILTRB)
 *   catalog   digitizer 0x5D; I/O expander 0x21 (FILTRB)
 *
 * selectBoard() attaches the I2C controller models and puts exactly the
 * profile's devices on bus 2 (the devices of the previous profile leave).
 * A power-on reset returns to the empty board. The device models stay
 * reachable for tests through the accessors below.
 */
#ifndef SIM_BOARD_PROFILES_H
#define SIM_BOARD_PROFILES_H

#include <string>
#include <vector>

#include "sim/board/board_io_models.h"
#include "sim/board/digitor_model.h"
#include "sim/board/hdmi_rx_model.h"
#include "sim/board/hdmi_tx_model.h"
#include "sim/board/quadec_model.h"

namespace sim {

enum class Board { Empty, Vs, VcRevA, VcRevB, Catalog };

constexpr UInt32 BOARD_I2C_BUS = 2u;

void selectBoard(Board board);
Board selectedBoard();
const char *boardName(Board board);
/* "empty", "vs", "vc-a" (also "vc"), "vc-b", "catalog". */
bool boardFromName(const std::string &name, Board *board);
std::vector<Board> allBoards();

/* The profile's device models (they exist whatever the profile; only the
 * selected profile's are on the bus). */
QuadecModel &boardQuadec(UInt32 port);
HdmiTxModel &boardHdmiTx();
HdmiRxModel &boardHdmiRx();
DigitorModel &boardDigitor();
FiltraModel &boardFiltra();
IoExpanderModel &boardVcExpanderA();
IoExpanderModel &boardExpander21(); /* the VC revision B card's or the CATALOG board's */

} // namespace sim

#endif
