/*
 * Driver-like work counted twice for the Cortex-M3-per-x86 factor
 * (tools/bench.d/05-m3-factor.sh): on the emulated Cortex-M3 (the smoke
 * image's calibration variant, tests/cm3/smoke) and in the simulation
 * (calib_bench), from these same sources. Each piece is one counted window:
 * VPDMA descriptor builders, the host-memory door's span checks, its copies
 * of a frame list and its frames, and a frame-list check and copy.
 */
#ifndef TESTS_BENCH_CALIB_WORK_H
#define TESTS_BENCH_CALIB_WORK_H

#include "tarnos/tarnos_std.h"

/* Lays the host's records (a list of 64 frames and their buffer) into
 * [host, host + size) and declares it the platform's window of host
 * memory. */
void calibSetUp(UInt8 *host, UInt32 size);

/* The bytes calibSetUp needs. */
enum : UInt32 { CALIB_HOST_BYTES = 16u * 1024u };

struct CalibPiece {
    const char *name;
    void (*run)(void);
};

/* The pieces, in the order they are counted. */
extern const CalibPiece gCalibPieces[];
extern const UInt32 gCalibNumPieces;

#endif
