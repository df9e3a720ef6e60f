/*
 * main() of the host-action fuzz target without libFuzzer: replays inputs
 * (files, or every file of a folder) through the same decoder and checks,
 * and writes the seed corpus (--write-seeds DIR). Built in every host
 * build, so the corpus runs as a test under each compiler.
 */
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "jorv_grpx.h"
#include "jorv_platform.h"
#include "jorv_videoDecoder.h"
#include "jorv_videoEncoder.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "sim/board/digitor_model.h"
#include "sim/board/hdmi_rx_model.h"
#include "sim/board/hdmi_tx_model.h"
#include "tests/fuzz/host_actions.h"
#include "tests/fuzz/host_actions_ops.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using namespace host_actions;

/* ------------------------------------------------------------ seeds */
/* Writes scripts in the decoder's input format (host_actions_fuzz.cpp). */
class Script {
public:
    /* board: index of sim::allBoards() (0 empty, 1 vs, 2 vc-a, 3 vc-b, 4 catalog). */
    explicit Script(UInt8 board, bool autoClear = true) { u8(static_cast<UInt8>(board | (autoClear ? 0x08u : 0u))); }

    const std::vector<UInt8> &bytes() const { return b_; }

    void u8(UInt8 v) { b_.push_back(v); }
    void u32(UInt32 v)
    {
        for (UInt32 i = 0; i < 4u; i++) {
            u8(static_cast<UInt8>(v >> (8u * i)));
        }
    }
    /* An address operand: a record of these bytes in the arena. */
    template <typename T>
    void rec(const T &r)
    {
        u8(0x00u);
        const UInt8 *p = reinterpret_cast<const UInt8 *>(&r);
        b_.insert(b_.end(), p, p + sizeof(T));
    }
    void zeros(UInt32 n)
    {
        u8(0x00u);
        b_.insert(b_.end(), n, 0u);
    }

    /* Blocks. */
    template <typename T>
    void create(UInt32 drvIdx, const T *args, bool callbacks = false)
    {
        u8(kBlkCreate);
        u8(0u);      /* plain command word */
        u8(static_cast<UInt8>(drvIdx));
        u8(0u);      /* instance 0 */
        u8(0u);      /* task 1 */
        u8(static_cast<UInt8>((args != nullptr ? 0x01u : 0u) | (callbacks ? 0x04u : 0u)));
        if (args != nullptr) {
            rec(*args);
        }
        zeros(4u);   /* create status */
        if (callbacks) {
            zeros(sizeof(TRLX_CbParams));
            zeros(sizeof(JORV_PSrvCallback));
            zeros(sizeof(JORV_PSrvErrorCallback));
        }
    }
    void createPll() { create<UInt32>(driverIndex(JORV_DRVID_PLATFORM), nullptr); }
    /* A control of the command code cmd of driver drvIdx (the channel's). */
    template <typename A>
    void control(UInt8 channel, UInt32 drvIdx, UInt32 cmd, const A &args, UInt32 statusBytes)
    {
        const Driver &d = (drvIdx < kNumDrivers) ? kDrivers[drvIdx] : kCompleterDriver;
        u8(kBlkControl);
        u8(0u);
        u8(channel);
        u8(static_cast<UInt8>(commandIndex(d, cmd)));
        u8(statusBytes != 0u ? 0x03u : 0x01u);
        rec(args);
        if (statusBytes != 0u) {
            zeros(statusBytes);
        }
    }
    void remove(UInt8 channel)
    {
        u8(kBlkDelete);
        u8(0u);
        u8(channel);
        u8(0u);
    }
    void other(UInt8 c) /* 0 init, 1 de-init, 2 version */
    {
        u8(kBlkOther);
        u8(c);
        u8(0u);
    }

    /* Actions. */
    void record(bool burst = false) { u8(static_cast<UInt8>(kOpRecord | (burst ? 0x80u : 0u))); }
    /* A stream action (host_actions_fuzz.cpp, streamAction): the family
     * (display, graphics, capture, scaler, noise filter, deinterlacer, in
     * that order from 0) in the low three bits, above them what the host
     * does (open, queue frames, start, dequeue or collect, stop, delete;
     * 7 queues frames and lets ticks pass); the values it reads follow. */
    void stream(UInt8 family, UInt8 step, std::initializer_list<UInt8> values = {0u})
    {
        u8(kOpStream);
        u8(static_cast<UInt8>(family | (step << 3)));
        if (step != 0u) {
            u8(0u); /* the family's first stream */
        }
        for (UInt8 v : values) {
            u8(v);
        }
    }
    /* The host rewrites field of the sel-th list, frame or record it handed
     * over with a value of kind (rewriteAction), then ticks pass. */
    void rewrite(UInt8 sel, UInt8 field, UInt8 kind, UInt8 arg, UInt8 ticks)
    {
        u8(kOpRewrite);
        u8(sel);
        u8(field);
        u8(kind);
        u8(ticks);
        if (kind == 5u) {
            u32(arg);
        } else if (kind != 7u) {
            u8(arg);
        }
    }
    /* An aimed stream (host_actions_fuzz.cpp, aimAction) of the family
     * opened with the shape the values give (each 0: the usual one). */
    void aimOpen(UInt8 family, std::initializer_list<UInt8> values)
    {
        u8(kOpAim);
        u8(family);
        for (UInt8 v : values) {
            u8(v);
        }
    }
    /* Frames or a request on the family's first stream: count, shape, then
     * where each plane lies (aimPlane), the records and list counts. */
    void aimFrames(UInt8 family, std::initializer_list<UInt8> values)
    {
        u8(kOpAim);
        u8(static_cast<UInt8>(family | 0x08u));
        u8(0u);
        for (UInt8 v : values) {
            u8(v);
        }
    }
    void run(UInt8 tenTicks)
    {
        u8(kOpRun);
        u8(tenTicks);
    }
    void sendOnItsEvent() { u8(0u); }

private:
    std::vector<UInt8> b_;
};

constexpr UInt8 kEmpty = 0u;
constexpr UInt32 kPll = driverIndex(JORV_DRVID_PLATFORM);
constexpr UInt32 kCompleter = kCompleterOperand;
constexpr UInt8 kVs = 1u;
constexpr UInt8 kVcA = 2u;

Jorv_VideoDecoderCreateParams decoderArgs(UInt32 addr)
{
    Jorv_VideoDecoderCreateParams a{};
    a.deviceI2cInstId = 2u;
    a.numDevicesAtPort = 1u;
    a.deviceI2cAddr[0] = addr;
    return a;
}

Jorv_VideoEncoderCreateParams encoderArgs()
{
    Jorv_VideoEncoderCreateParams a{};
    a.deviceI2cInstId = 2u;
    a.deviceI2cAddr = sim::HdmiTxModel::DEFAULT_ADDRESS;
    a.syncMode = JORV_VIDEO_ENCODER_EMBEDDED_SYNC;
    return a;
}

struct Seed {
    std::string name;
    std::vector<UInt8> bytes;
};

/* Planes of aimed frames (aimPlane): a buffer of the host's own; its last
 * byte at the end of host memory, one byte past it, one aligned step past
 * it; only its first line in host memory; its first line below host
 * memory; over the first record the host handed over; in firmware
 * memory. */
enum Place : UInt8 { kOwn, kAtEnd, kBytePast, kStepPast, kFirstLine, kBelow, kOverRecord, kFirmware, kNumPlaces };
constexpr const char *kPlaceNames[kNumPlaces] = {"own",        "at-the-end", "one-byte-past", "one-step-past",
                                                 "first-line", "below",      "over-a-record", "in-firmware-memory"};
void place(std::vector<UInt8> *b, Place p)
{
    const UInt8 codes[kNumPlaces][2] = {{0u, 0u}, {2u, 0u}, {2u, 1u}, {2u, 16u},
                                        {3u, 0u}, {4u, 0u}, {5u, 0u}, {6u, 0u}};
    b->push_back(codes[p][0]);
    if (p != kOwn) {
        b->push_back(codes[p][1]);
    }
}

/* The aimed seeds: for each streaming family, a stream of the usual shape
 * whose frames lie at each edge of host memory and in firmware memory (one
 * seed a place, the other planes in buffers of their own), lists at and
 * past their counts' limits, and shapes at their edges (pitch one below
 * the line, the largest picture and one past it). The frames go out, the
 * stream starts and runs, gives back, stops and is deleted. */
void aimedSeeds(std::vector<Seed> *out)
{
    struct Family {
        const char *name;
        UInt8 family;
        std::vector<UInt8> open;   /* the usual shape */
        std::vector<UInt32> lists; /* planes of a frame in each list of a request, in list order */
        bool m2m;                  /* list counts follow the planes */
        UInt32 records;            /* capture: records per frame */
    };
    /* Capture checks its planes for its height code's lines, each line
     * as wide as its width code lets through: 288-line frames of 352
     * pixels (a 704-byte pitch, the narrowest width code) under that code
     * lie exactly at the end. */
    const std::vector<UInt8> captOpen = {0u, 0xE0u, 0x60u, 1u, 0u, 0u, 0xE0u, 0x20u, 1u, 0u, 0u, 0u, 0u, 1u};
    const Family fams[] = {
        {"display", 0u, {0u, 0u, 0u, 0u, 0u}, {1u}, false, 0u},
        {"graphics", 1u, {0u, 0u, 0u, 0u}, {1u}, false, 0u},
        {"capture", 2u, captOpen, {1u}, false, 2u},
        {"scaler", 3u, {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}, {1u, 1u}, true, 0u},
        {"nsf", 4u, {0u, 0u, 0u, 0u, 0u, 0u, 0u}, {1u, 2u, 2u}, true, 0u},
        {"dei", 5u, {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}, {1u, 1u}, true, 0u},
    };
    /* The stream's life after its frames. */
    auto life = [](Script &s, UInt8 family) {
        s.stream(family, 2u, {});
        s.run(8u);
        s.stream(family, 3u, {});
        s.stream(family, 4u, {});
        s.stream(family, 3u, {});
        s.stream(family, 5u, {});
    };
    /* The values of a frames step: count code, shape, then each placed
     * plane (the aimed-th at where, the others the host's own), records,
     * list counts. */
    auto frames = [](const Family &f, UInt8 countCode, UInt32 made, UInt32 aimed, Place where) {
        std::vector<UInt8> v = {countCode, 0u};
        const UInt32 placed = std::min<UInt32>(made, 4u);
        UInt32 k = 0u;
        for (UInt32 planes : f.lists) {
            for (UInt32 i = 0; i < placed; i++) {
                for (UInt32 p = 0; p < planes; p++, k++) {
                    place(&v, (k == aimed) ? where : kOwn);
                }
            }
        }
        v.insert(v.end(), f.records * placed, 0u);
        if (f.m2m) {
            v.push_back(0u);
            v.push_back(0u);
        }
        return v;
    };
    auto bytes = [](Script &s, const std::vector<UInt8> &v) {
        for (UInt8 b : v) {
            s.u8(b);
        }
    };
    for (const Family &f : fams) {
        for (UInt32 pl = 1u; pl < kNumPlaces; pl++) {
            /* Each plane of the request at the place in turn. */
            Script s(kEmpty);
            s.aimOpen(f.family, {});
            bytes(s, f.open);
            UInt32 planes = 0u;
            for (UInt32 n : f.lists) {
                planes += n;
            }
            for (UInt32 p = 0; p < planes; p++) {
                s.aimFrames(f.family, {});
                bytes(s, frames(f, 0u, 1u, p, static_cast<Place>(pl)));
            }
            life(s, f.family);
            out->push_back({std::string("aim-") + f.name + "-" + kPlaceNames[pl], s.bytes()});
        }
        {
            /* Frame counts 64, 65, 0xFFFFFFFF, 63 and 0; for the
             * memory-to-memory drivers, list counts past theirs. */
            Script s(kEmpty);
            s.aimOpen(f.family, {});
            bytes(s, f.open);
            const struct {
                UInt8 code;
                UInt32 made;
            } counts[] = {{4u, 64u}, {5u, 64u}, {6u, 64u}, {3u, 63u}, {2u, 0u}};
            for (const auto &c : counts) {
                s.aimFrames(f.family, {});
                bytes(s, frames(f, c.code, c.made, ~0u, kOwn));
            }
            if (f.m2m) {
                for (UInt8 lists : {0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA4u}) {
                    for (bool outLists : {false, true}) {
                        s.aimFrames(f.family, {});
                        std::vector<UInt8> v = frames(f, 0u, 1u, ~0u, kOwn);
                        v[v.size() - (outLists ? 1u : 2u)] = lists;
                        bytes(s, v);
                    }
                }
            }
            life(s, f.family);
            out->push_back({std::string("aim-") + f.name + "-counts", s.bytes()});
        }
    }
    /* Shapes at their edges, one stream each (opened, its frames at the
     * end of host memory and in buffers of their own, its life): pitches
     * one below the line and past 4 GB over the lines, the largest picture
     * and one past it, semi-planar formats, slices. Open values as
     * aimOpen reads them; planes per frame of each list. */
    struct Shape {
        const char *name;
        UInt32 family;
        std::vector<UInt8> open;
        std::vector<UInt32> lists;
    };
    const Shape shapes[] = {
        {"display-pitch-below-the-line", 0u, {0u, 0u, 0u, 0u, 2u}, {1u}},
        {"display-pitch-past-4g", 0u, {0u, 0u, 0u, 0u, 6u}, {1u}},
        {"display-largest", 0u, {0u, 0x80u, 0x80u, 0u, 0u}, {1u}},
        {"display-past-the-largest", 0u, {0u, 0xA0u, 0xA0u, 0u, 0u}, {1u}},
        {"display-420", 0u, {0u, 0u, 0u, 2u, 0u, 0u}, {2u}},
        {"graphics-pitch-below-the-line", 1u, {0u, 0u, 0u, 2u}, {1u}},
        {"graphics-largest", 1u, {0u, 0x80u, 0x80u, 0u}, {1u}},
        {"graphics-past-the-largest", 1u, {0u, 0xA0u, 0xA0u, 0u}, {1u}},
        {"capture-pitch-below-the-line", 2u, {0u, 0xE0u, 0x60u, 1u, 0u, 0u, 0xE0u, 0x20u, 1u, 0u, 0u, 0u, 2u, 1u}, {1u}},
        {"capture-largest", 2u, {0u, 0x80u, 0x80u, 0u, 0u, 4u}, {1u}},
        {"capture-past-the-largest", 2u, {0u, 0xA0u, 0xA0u, 0u, 0u, 0u}, {1u}},
        {"capture-420", 2u, {0u, 0xE0u, 0x60u, 1u, 0u, 0u, 0xE0u, 0x20u, 1u, 0u, 0u, 2u, 0u, 0u, 1u}, {2u}},
        {"scaler-pitch-below-the-line", 3u, {0u, 0u, 0u, 0u, 2u, 0u, 0u, 0u, 2u, 0u}, {1u, 1u}},
        {"scaler-largest", 3u, {0u, 0x80u, 0x80u, 0u, 0u, 0x80u, 0x80u, 0u, 0u, 0u}, {1u, 1u}},
        {"scaler-past-the-largest", 3u, {0u, 0xA0u, 0xA0u, 0u, 0u, 0xA0u, 0xA0u, 0u, 0u, 0u}, {1u, 1u}},
        {"scaler-422", 3u, {0u, 0u, 0u, 3u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}, {2u, 1u}},
        {"nsf-pitch-below-the-line", 4u, {0u, 0u, 0u, 2u, 2u, 2u, 0u}, {1u, 2u, 2u}},
        {"nsf-largest", 4u, {0u, 0x80u, 0x80u, 0u, 0u, 0u, 0u}, {1u, 2u, 2u}},
        {"nsf-past-the-largest", 4u, {0u, 0xA0u, 0xA0u, 0u, 0u, 0u, 0u}, {1u, 2u, 2u}},
        {"dei-pitch-below-the-line", 5u, {0u, 0u, 0u, 0u, 2u, 0u, 0u, 0u, 2u}, {1u, 1u}},
        {"dei-largest", 5u, {0u, 0x80u, 0x80u, 0u, 0u, 0x80u, 0x80u, 0u, 0u}, {1u, 1u}},
        {"dei-420", 5u, {0u, 0u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u}, {2u, 1u}},
    };
    for (const Shape &sh : shapes) {
        const Family &f = fams[sh.family];
        Family g = f;
        g.lists = sh.lists;
        Script s(kEmpty);
        s.aimOpen(f.family, {});
        bytes(s, sh.open);
        for (Place where : {kAtEnd, kOwn}) {
            s.aimFrames(f.family, {});
            bytes(s, frames(g, 0u, 1u, 0u, where));
        }
        life(s, f.family);
        out->push_back({std::string("aim-") + sh.name, s.bytes()});
    }
    /* Slices: sliced scaler and noise-filter channels (8 lines a slice)
     * and the deinterlacer's requests, slice numbers 0 to 3, one out of
     * turn, one past the picture's and 0xFFFFFFF0; slice records cut by
     * the end of host memory and in firmware memory. */
    const struct {
        const char *name;
        UInt32 family;
        std::vector<UInt8> open;
    } sliced[] = {
        {"scaler", 3u, {1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 7u}},
        {"nsf", 4u, {4u, 0u, 0u, 0u, 0u, 0u, 7u}},
        {"dei", 5u, {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}},
    };
    for (const auto &sl : sliced) {
        const Family &f = fams[sl.family];
        Script s(kEmpty);
        s.aimOpen(f.family, {});
        bytes(s, sl.open);
        const struct {
            UInt8 rec, num;
        } steps[] = {{0u, 0u}, {0u, 1u}, {0u, 2u}, {0u, 3u}, {0u, 1u}, {0u, 6u}, {0u, 0xF0u}, {3u, 0u}, {5u, 0u}};
        for (const auto &st : steps) {
            s.aimFrames(f.family, {});
            std::vector<UInt8> v = frames(f, 0u, 1u, ~0u, kOwn);
            v[1] = 1u; /* shape: slice records */
            for (int l = 0; l < 2; l++) {
                v.push_back(st.rec);
                v.push_back(st.num);
                v.push_back(8u);
            }
            bytes(s, v);
        }
        life(s, f.family);
        out->push_back({std::string("aim-") + sl.name + "-slices", s.bytes()});
    }
}

std::vector<Seed> seeds()
{
    std::vector<Seed> out;
    {
        Script s(kEmpty);
        s.record();
        s.other(2u);
        s.sendOnItsEvent();
        out.push_back({"version", s.bytes()});
    }
    {
        /* Open the video PLL driver, set and read back a rate, close. */
        Script s(kEmpty);
        s.record();
        s.createPll();
        s.sendOnItsEvent();
        const Jorv_SystemVPllClk clk{0u, 54000u};
        s.record();
        s.control(0u, kPll, JORV_PLATFORM_CMD_SET_VIDEO_PLL, clk, 0u);
        s.sendOnItsEvent();
        s.record();
        s.control(0u, kPll, JORV_PLATFORM_CMD_GET_VIDEO_PLL, clk, 0u);
        s.sendOnItsEvent();
        s.record();
        s.remove(0u);
        s.sendOnItsEvent();
        out.push_back({"pll-session", s.bytes()});
    }
    {
        /* Four-channel decoder and HDMI transmitter, left open for the clean-up. */
        Script s(kVs);
        const Jorv_VideoDecoderCreateParams dec = decoderArgs(0x58u);
        s.record();
        s.create(driverIndex(JORV_DRVID_QUADEC), &dec);
        s.sendOnItsEvent();
        const Jorv_VideoDecoderChipIdParams id{};
        s.record();
        s.control(0u, driverIndex(JORV_DRVID_QUADEC), JORV_VIDDEC_CMD_GET_CHIP_ID, id, sizeof(Jorv_VideoDecoderChipIdStatus));
        s.sendOnItsEvent();
        const Jorv_VideoEncoderCreateParams enc = encoderArgs();
        s.record();
        s.create(driverIndex(JORV_DRVID_SII9022A), &enc);
        s.sendOnItsEvent();
        const Jorv_HdmiChipId hid{};
        s.record();
        s.control(1u, driverIndex(JORV_DRVID_SII9022A), JORV_SII9022A_CMD_GET_CHIP_ID, hid, 0u);
        s.sendOnItsEvent();
        out.push_back({"board-vs", s.bytes()});
    }
    {
        /* Digitizer and HDMI receiver: chip id and video status. */
        Script s(kVcA);
        const Jorv_VideoDecoderCreateParams dig = decoderArgs(sim::DigitorModel::DEFAULT_ADDRESS);
        const Jorv_VideoDecoderCreateParams rx = decoderArgs(sim::HdmiRxModel::DEFAULT_ADDRESS);
        s.record();
        s.create(driverIndex(JORV_DRVID_DIGITOR), &dig);
        s.sendOnItsEvent();
        s.record();
        s.create(driverIndex(JORV_DRVID_SII9135), &rx);
        s.sendOnItsEvent();
        const Jorv_VideoDecoderVideoStatusParams st{};
        for (UInt8 ch = 0u; ch < 2u; ch++) {
            s.record();
            s.control(ch, driverIndex(JORV_DRVID_DIGITOR), JORV_VIDDEC_CMD_GET_VIDEO_STATUS, st,
                      sizeof(Jorv_VideoDecoderVideoStatus));
            s.sendOnItsEvent();
        }
        s.record();
        s.remove(1u);
        s.sendOnItsEvent();
        out.push_back({"board-vc-a", s.bytes()});
    }
    {
        /* A composite record on a channel's event: set and read a rate, a
         * version block (refused there), a NULL entry. */
        Script s(kEmpty);
        s.record();
        s.createPll();
        s.sendOnItsEvent();
        const Jorv_SystemVPllClk clk{1u, 74250u};
        s.u8(kOpComposite);
        s.u8(0x13u); /* four entries, yield after every block */
        s.u8(0u);
        s.control(0u, kPll, JORV_PLATFORM_CMD_SET_VIDEO_PLL, clk, 0u);
        s.u8(0u);
        s.control(0u, kPll, JORV_PLATFORM_CMD_GET_VIDEO_PLL, clk, 0u);
        s.u8(0u);
        s.other(2u);
        s.u8(0x80u); /* NULL entry */
        s.sendOnItsEvent();
        out.push_back({"composite", s.bytes()});
    }
    {
        /* Raw notify sends in a burst, host clears, time, a rewritten record. */
        Script s(kEmpty, false);
        s.record();
        s.createPll();
        s.sendOnItsEvent();
        s.u8(kOpNotify | 0x80u);
        s.u8(9u);
        s.u8(0x00u); /* a record sent before */
        s.u8(kOpNotify | 0x80u);
        s.u8(10u);
        s.u8(0x40u); /* a new record of the input */
        for (UInt32 i = 0; i < 36u; i++) {
            s.u8(static_cast<UInt8>(i == 0u ? 1u : 0u));
        }
        s.u8(kOpNotify);
        s.u8(10u);
        s.u8(0xC0u); /* any word */
        s.u32(0x8DB00000u);
        s.u8(kOpClear);
        s.u8(0xFFu);
        s.u8(kOpRun);
        s.u8(5u);
        s.u8(kOpPoke);
        s.u32(0x20u);
        s.u32(0xFFFFFFFFu);
        out.push_back({"notify-burst", s.bytes()});
    }
    {
        /* De-initialise, initialise again, ask the version. */
        Script s(kEmpty);
        for (UInt8 c : {1u, 0u, 2u}) {
            s.record();
            s.other(c);
            s.sendOnItsEvent();
        }
        s.record();
        s.createPll();
        s.sendOnItsEvent();
        out.push_back({"deinit-init", s.bytes()});
    }
    {
        /* Frame blocks on a PLL channel, deletes of a stale handle. */
        Script s(kEmpty);
        s.record();
        s.create<UInt32>(driverIndex(JORV_DRVID_PLATFORM), nullptr, true);
        s.sendOnItsEvent();
        for (UInt8 code = 0u; code < 4u; code++) {
            s.record();
            s.u8(kBlkFrames);
            s.u8(code);
            s.u8(0u);
            s.u8(0u);
            s.zeros(code < 2u ? sizeof(TRLX_FrameList) : sizeof(TRLX_ProcessList));
            s.u32(0u);
            s.u32(0u);
            s.sendOnItsEvent();
        }
        for (int i = 0; i < 2; i++) {
            s.record();
            s.remove(0u);
            s.sendOnItsEvent();
        }
        out.push_back({"frames-stale", s.bytes()});
    }
    {
        /* The completing driver: three completions in one interrupt with
         * the host not clearing, the channel deleted while the relay waits,
         * a new channel on the same number, then the host clears. */
        Script s(kEmpty, false);
        const UInt32 two = 2u;
        s.record();
        s.create<UInt32>(kCompleter, nullptr, true);
        s.sendOnItsEvent();
        s.record();
        s.control(0u, kNumDrivers, kCompleterCmd, two, 0u);
        s.sendOnItsEvent();
        s.u8(kOpComplete);
        s.u8(0u);
        s.record();
        s.remove(0u);
        s.sendOnItsEvent();
        s.record();
        s.create<UInt32>(kCompleter, nullptr, true);
        s.sendOnItsEvent();
        s.u8(kOpClear);
        s.u8(10u);
        s.u8(kOpComplete);
        s.u8(0x08u); /* one more for the new channel */
        s.u8(kOpClear);
        s.u8(0xFFu);
        out.push_back({"stale-completion", s.bytes()});
    }
    {
        /* Completions of two channels queued behind each other, frames queued. */
        Script s(kEmpty, false);
        for (int i = 0; i < 2; i++) {
            s.record();
            s.create<UInt32>(kCompleter, nullptr, true);
            s.sendOnItsEvent();
        }
        s.record();
        s.u8(kBlkFrames);
        s.u8(0u); /* queue */
        s.u8(0u);
        s.u8(1u);
        s.zeros(sizeof(TRLX_FrameList));
        s.u32(0u);
        s.u32(0u);
        s.sendOnItsEvent();
        s.u8(kOpComplete);
        s.u8(0x18u); /* three more for the first */
        s.u8(kOpClear);
        s.u8(11u);
        s.u8(kOpClear);
        s.u8(10u);
        s.u8(kOpRun);
        s.u8(0u);
        out.push_back({"two-completers", s.bytes()});
    }
    {
        /* A capture instance with a 720-line sub-frame stream: created,
         * storage format, flushed, deleted. */
        Script s(kEmpty);
        Jorv_CaptCreateParams a{};
        a.videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC;
        a.videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
        a.inDataFormat = TRLX_DF_YUV422P;
        a.numCh = 1u;
        a.numStream = 1u;
        a.outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
        a.outStreamInfo[0].pitch[0] = 64u;
        a.outStreamInfo[0].maxOutHeight = JORV_CAPT_MAX_OUT_HEIGHT_720_LINES;
        a.outStreamInfo[0].subFrameModeEnable = 1u;
        a.outStreamInfo[0].numLinesInSubFrame = 64u;
        a.outStreamInfo[0].subFrameCb = reinterpret_cast<TRLX_SubFrameCbFxn>(static_cast<uintptr_t>(0x1000u));
        a.inScanFormat = TRLX_SF_PROGRESSIVE;
        const UInt32 capt = driverIndex(JORV_DRVID_CAPTURE);
        s.record();
        s.create(capt, &a, true);
        s.sendOnItsEvent();
        const Jorv_CaptStorageParams storage{0u, TRLX_BUF_FMT_FIELD, 1u};
        s.record();
        s.control(0u, capt, JORV_CAPT_CMD_SET_STORAGE_FMT, storage, 0u);
        s.sendOnItsEvent();
        const UInt32 none = 0u;
        s.record();
        s.control(0u, capt, JORV_CAPT_CMD_FLUSH, none, sizeof(TRLX_FrameList));
        s.sendOnItsEvent();
        s.record();
        s.remove(0u);
        s.sendOnItsEvent();
        out.push_back({"capture-subframe", s.bytes()});
    }
    {
        /* A deinterlacer session: instance 0, one deinterlaced channel of
         * interlaced YUYV fields with lent motion-vector buffers; six
         * fields of alternating parity, collected; a stop hands back the
         * held fields before the clean-up's delete. */
        Script s(kEmpty);
        s.u8(kOpDei);
        s.u8(0u);    /* open */
        s.u8(0x08u); /* instance 0, per-channel, one channel, no VIP scaler */
        s.u8(0x09u); /* interlaced YUYV, deinterlacer record, deinterlacing */
        s.u8(0u);    /* task 1 */
        s.u8(1u);    /* lend the buffers */
        for (UInt8 k = 0u; k < 6u; k++) {
            s.u8(kOpDei);
            s.u8(1u);    /* request */
            s.u8(0u);    /* the channel */
            s.u8(0x00u); /* one frame, the handle's outputs, no run-time record */
            s.u8(static_cast<UInt8>(0x40u | ((k & 1u) << 1))); /* channel 0, fid, no slice record */
            s.u8(kOpDei);
            s.u8(2u);    /* collect */
            s.u8(0u);
        }
        s.u8(kOpDei);
        s.u8(3u);        /* stop */
        s.u8(0u);
        out.push_back({"dei-session", s.bytes()});
    }
    {
        /* A sliced, scaled and bypassed deinterlacer channel: four slices of
         * a frame, one out of range, then a frame restarted. */
        Script s(kEmpty);
        s.u8(kOpDei);
        s.u8(0u);
        s.u8(0x08u);
        s.u8(0x78u); /* progressive YUYV, bypassed deinterlacer, scaler on, sliced */
        s.u8(0u);
        s.u8(0u);    /* no buffers lent */
        for (UInt8 k : {0u, 1u, 2u, 3u, 5u, 0u}) {
            s.u8(kOpDei);
            s.u8(1u);
            s.u8(0u);
            s.u8(0x00u);
            s.u8(static_cast<UInt8>(k << 2)); /* channel 0, fid 0, slice k */
        }
        out.push_back({"dei-slices", s.bytes()});
    }
    {
        /* A graphics plane: create, parameters without region records
         * (refused), an empty list, a start without a path, delete. */
        Script s(kEmpty);
        const UInt32 grpx = driverIndex(JORV_DRVID_GRPX_DISPLAY);
        const Jorv_GrpxCreateParams args{0u, 0u, 1u};
        s.record();
        s.create(grpx, &args, true);
        s.sendOnItsEvent();
        const Jorv_GrpxParamsList params{1u, nullptr, nullptr, nullptr};
        s.record();
        s.control(0u, grpx, JORV_CMD_SET_GRPX_PARAMS, params, 0u);
        s.sendOnItsEvent();
        s.record();
        s.u8(kBlkFrames);
        s.u8(0u); /* queue */
        s.u8(0u);
        s.u8(0u);
        s.zeros(sizeof(TRLX_FrameList));
        s.u32(0u);
        s.u32(0u);
        s.sendOnItsEvent();
        s.record();
        s.remove(0u);
        s.sendOnItsEvent();
        out.push_back({"graphics-plane", s.bytes()});
    }
    {
        /* A deinterlacer channel deleted with a request outstanding: the
         * delete is refused and the channel serves on; collected, it still
         * holds its field and refuses again; the clean-up stops, collects
         * and deletes it. */
        Script s(kEmpty);
        s.u8(kOpDei);
        s.u8(0u);
        s.u8(0x08u);
        s.u8(0x09u);
        s.u8(0u);
        s.u8(1u);
        s.u8(kOpDei);
        s.u8(1u);
        s.u8(0u);
        s.u8(0x00u);
        s.u8(0x40u);
        s.record();
        s.remove(0u);
        s.sendOnItsEvent();
        s.u8(kOpDei);
        s.u8(2u);
        s.u8(0u);
        s.record();
        s.remove(0u);
        s.sendOnItsEvent();
        out.push_back({"dei-refused-delete", s.bytes()});
    }
    {
        /* Ten records in a burst fill the control task's queue: the proxy
         * drops the next (TRLX_EDRIVER_INUSE in the record) and the host's
         * deinterlacer create that follows at once is answered so, then
         * sent again. */
        Script s(kEmpty);
        for (int i = 0; i < 11; i++) {
            s.record(true);
            s.other(2u);
            s.sendOnItsEvent();
        }
        s.u8(kOpDei);
        s.u8(0u);
        s.u8(0x08u);
        s.u8(0x09u);
        s.u8(0u);
        s.u8(1u);
        out.push_back({"queue-full", s.bytes()});
    }
    /* One stream of each family: opened, frames or a request, started,
     * more frames and time; while the firmware holds them the host
     * rewrites a list's count, a frame's plane (into firmware memory) and,
     * for the memory-to-memory drivers, a process list's first list; given
     * back, more frames whose channel number the host then rewrites,
     * stopped, given back again, deleted. Indices of the hot records in the
     * order the steps hand them over (create record, format or region
     * record, then per frames step each frame before its list, process
     * lists last). */
    const struct {
        const char *name;
        UInt8 family;
        UInt8 list, frame, laterFrame, process; /* process 0xFF: none */
    } kStreams[] = {
        {"stream-display", 0u, 3u, 2u, 4u, 0xFFu}, {"stream-graphics", 1u, 3u, 2u, 4u, 0xFFu},
        {"stream-capture", 2u, 2u, 1u, 3u, 0xFFu}, {"stream-scaler", 3u, 3u, 2u, 7u, 6u},
        {"stream-nsf", 4u, 3u, 2u, 9u, 8u}, {"stream-dei", 5u, 3u, 2u, 7u, 6u},
    };
    for (const auto &st : kStreams) {
        Script s(kEmpty);
        s.stream(st.family, 0u, {1u});
        s.stream(st.family, 1u, {0u});
        s.stream(st.family, 2u, {});
        s.stream(st.family, 7u, {1u, 3u});
        s.rewrite(st.list, 0u, 1u, 3u, 20u);  /* numFrames 0xFFFFFFFF */
        s.rewrite(st.frame, 0u, 2u, 0u, 20u); /* addr[0][0] in firmware memory */
        if (st.process != 0xFFu) {
            s.rewrite(st.process, 0u, 3u, 0u, 20u); /* inFrameList[0]: another record */
        }
        s.run(5u);
        s.stream(st.family, 3u, {});
        s.stream(st.family, 1u, {0u});
        s.rewrite(st.laterFrame, 3u, 6u, 40u, 30u); /* channelNum 56 */
        s.run(8u);
        s.stream(st.family, 3u, {});
        s.stream(st.family, 4u, {});
        s.stream(st.family, 3u, {});
        s.stream(st.family, 3u, {});
        s.stream(st.family, 5u, {});
        out.push_back({st.name, s.bytes()});
    }
    {
        /* Deinterlacer: four fields of alternating parity, so that the
         * driver holds fields as context; the first field's frame is
         * rewritten while it is held, then a stop, the collections and a
         * delete. */
        Script s(kEmpty);
        s.stream(5u, 0u, {0u});
        s.stream(5u, 2u, {});
        for (UInt8 fid = 0u; fid < 4u; fid++) {
            s.stream(5u, 7u, {static_cast<UInt8>(fid & 1u), 2u});
            s.stream(5u, 3u, {});
        }
        s.rewrite(2u, 0u, 2u, 0u, 20u); /* the first field's addr[0][0] in firmware memory */
        s.stream(5u, 1u, {1u});
        s.stream(5u, 3u, {});
        s.stream(5u, 4u, {});
        for (int i = 0; i < 5; i++) {
            s.stream(5u, 3u, {});
        }
        s.stream(5u, 5u, {});
        out.push_back({"stream-dei-held", s.bytes()});
    }
    aimedSeeds(&out);
    return out;
}

int writeSeeds(const std::string &dir)
{
    for (const Seed &s : seeds()) {
        const std::string path = dir + "/" + s.name;
        FILE *f = fopen(path.c_str(), "wb");
        if (f == nullptr || fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size()) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        fclose(f);
        printf("%s (%u bytes)\n", path.c_str(), static_cast<unsigned>(s.bytes.size()));
    }
    return 0;
}

/* ------------------------------------------------------------ replay */
std::vector<std::string> inputsOf(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        fprintf(stderr, "no such input: %s\n", path.c_str());
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        return {path};
    }
    std::vector<std::string> out;
    if (DIR *d = opendir(path.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string f = path + "/" + e->d_name;
            if (e->d_name[0] != '.' && stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                out.push_back(f);
            }
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--write-seeds") == 0) {
        return writeSeeds(argv[2]);
    }
    /* --ops-reached: every operation a listed driver offers must be reached. */
    const bool ops = argc >= 2 && strcmp(argv[1], "--ops-reached") == 0;
    if (ops) {
        host_actions::setAfterBoot(host_actions::countDriverOps);
        argv++;
        argc--;
    }
    /* --check-snapshots: every input does from its board's snapshot exactly
     * what it does after a boot of its own. */
    const bool check = argc >= 2 && strcmp(argv[1], "--check-snapshots") == 0;
    if (check) {
        argv++;
        argc--;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: %s [--ops-reached | --check-snapshots] INPUT|DIR... | --write-seeds DIR\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<std::string> names;
    for (int i = 1; i < argc; i++) {
        const std::vector<std::string> files = inputsOf(argv[i]);
        if (files.empty()) {
            fprintf(stderr, "no inputs in %s\n", argv[i]);
            return 1;
        }
        for (const std::string &f : files) {
            FILE *fp = fopen(f.c_str(), "rb");
            if (fp == nullptr) {
                fprintf(stderr, "cannot read %s\n", f.c_str());
                return 1;
            }
            std::vector<uint8_t> data;
            int c;
            while ((c = fgetc(fp)) != EOF) {
                data.push_back(static_cast<uint8_t>(c));
            }
            fclose(fp);
            inputs.push_back(std::move(data));
            names.push_back(f);
        }
    }
    const unsigned n = static_cast<unsigned>(inputs.size());
    if (check) {
        /* Booted for every input, then in order from the snapshots (each
         * after another input ran, boards changing), then backwards. */
        host_actions::setDigest(true);
        host_actions::setSnapshots(false);
        std::vector<UInt64> booted;
        for (auto &in : inputs) {
            LLVMFuzzerTestOneInput(in.data(), in.size());
            booted.push_back(host_actions::lastDigest());
        }
        host_actions::setSnapshots(true);
        unsigned bad = 0;
        for (unsigned pass = 0; pass < 2u; pass++) {
            for (unsigned k = 0; k < n; k++) {
                const unsigned i = (pass == 0u) ? k : n - 1u - k;
                LLVMFuzzerTestOneInput(inputs[i].data(), inputs[i].size());
                if (host_actions::lastDigest() != booted[i]) {
                    fprintf(stderr, "%s: from the snapshot it does not do what it does after a boot\n", names[i].c_str());
                    bad++;
                }
            }
        }
        printf("host_actions_replay: %u inputs from snapshots, %u differ\n", n, bad);
        return (bad == 0u) ? 0 : 1;
    }
    for (auto &in : inputs) {
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    /* A failing input aborts before this line. */
    printf("host_actions_replay: %u inputs, no finding\n", n);
    if (ops && !host_actions::reportDriverOps()) {
        printf("host_actions_replay: the inputs leave operations of the drivers' tables unreached\n");
        return 1;
    }
    return 0;
}
