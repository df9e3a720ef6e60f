/*
 * Model of the video arriving at the VIP parser ports, beside the VPDMA
 * model: per port a source with a field clock in virtual ticks, and per
 * VPDMA channel one slot for an outbound descriptor.
 *
 * A posted outbound descriptor is taken (its bit set in the post's
 * consumption mask) only when its channel's slot is free. At the next field
 * end of the port that feeds the channel, the model writes the field's lines
 * of a pattern (channel, field count, line, byte) into the buffer, one pitch
 * apart: each line as wide as the source (width pixels times the bytes of a
 * pixel on the channel: 2 on the 4:2:2 interleaved and ancillary channels,
 * 3 on the RGB channels and for 4:4:4, 1 on the luma and chroma planes),
 * the width and the lines cut at the descriptor's maximum-width and
 * -height codes (half the lines on a 4:2:0 chroma channel), honouring line
 * skip and dropData; it writes the completion record (the size as written)
 * when the descriptor asks for one, and frees the slot. A source runs only while its
 * parser port is enabled (port register bit 8) and not held in reset (bit
 * 23); a disabled port reads as stopped in FIQ_STATUS (bit 20 for port A,
 * 21 for port B). OUTPUT_PORT_x_SRC_FID and _SIZE follow the source.
 *
 * Time is taken lazily: field ends up to now are handled whenever the VPDMA
 * model walks a list or the consumption mask is read, and by catchUp().
 *
 * Sub-frame interrupts: once an interrupt-change control descriptor has
 * named a channel and a line count L, the model raises, through the
 * interrupt model, the client event of that channel's VPDMA client (the
 * port's luma, chroma or RGB client) at every L lines of each field of the
 * port that feeds it (k x L below the field's height, at the tick k x L /
 * height of the field period into the field), and the channel event at the
 * field end in which a descriptor of the channel was written. These are
 * timed (model timers): two events due on one tick reach the firmware as
 * one, so a field period needs at least as many ticks as it has blocks.
 */
#ifndef SIM_VIP_INPUT_MODEL_H
#define SIM_VIP_INPUT_MODEL_H

#include <map>
#include <vector>

#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_std.h"

namespace sim {

class VipInputModel : public VpdmaOutboundSink {
public:
    /* A field id of kLostField: the field is written but its completion
     * record is not (the hardware's write-back lost). */
    static constexpr UInt32 kLostField = 0xFFu;

    struct Source {
        UInt32 periodTicks = 17;   /* one field every period ticks */
        UInt32 width = 720;        /* pixels */
        UInt32 height = 240;       /* lines per field */
        UInt32 numCh = 1;          /* channels of a multiplexed source */
        /* Field ids, repeated; empty: 0, 1, 0, 1, ... */
        std::vector<UInt32> fids;
        /* VPDMA channels it feeds; empty: the port's multiplexed channels
         * (numCh of them) and the VIP's output-port channels. */
        std::vector<UInt32> channels;
        bool stopped = false;      /* sends no fields */
    };

    VipInputModel();

    /* port index = 2 x vip + port (0 port A). */
    void setSource(UInt32 portIndex, const Source &src);
    Source &source(UInt32 portIndex) { return ports_[portIndex].src; }
    void removeSource(UInt32 portIndex);
    /* Handles every field end up to the current tick. */
    void catchUp();

    UInt32 fieldsSent(UInt32 portIndex) const { return ports_[portIndex].fields; }
    bool slotBusy(UInt32 channel) const;
    /* The byte the model writes at (line, byte) of a field. */
    static UInt8 pattern(UInt32 channel, UInt32 field, UInt32 line, UInt32 byte)
    {
        return static_cast<UInt8>(channel * 29u + field * 7u + line * 3u + byte);
    }

    /* The field number whose pattern a buffer of pitch x lines bytes holds
     * whole, lines of pitch bytes (the model counts fields from 0), or -1. */
    static Int32 fieldOf(UInt32 channel, const UInt8 *buf, UInt32 pitch, UInt32 lines);

    /* VpdmaOutboundSink */
    bool offer(const VpdmaDesc &d) override;
    void abort(UInt32 channel) override;
    void beforeStatusRead() override { catchUp(); }
    void clientIntChange(UInt32 channel, UInt32 lineCount) override;

    /* The line count programmed for a channel's client interrupt (0: none). */
    UInt32 subFrameLines(UInt32 channel) const;
    /* The VPDMA client of a port's luma, chroma or RGB channel, or -1. */
    static Int32 clientOf(UInt32 channel);

    void reset();

private:
    struct Port {
        bool present = false;
        Source src;
        UInt64 nextEnd = 0;
        UInt32 fields = 0;
        UInt32 seqIdx = 0;
    };
    struct Slot {
        bool busy = false;
        VpdmaDesc d;
        UInt64 taken = 0;
    };

    struct SubFrame {
        UInt32 lines = 0;
        bool armed = false;
        UInt64 timer = 0;
        UInt64 lastTick = 0;
    };

    bool portRunning(UInt32 portIndex) const;
    /* The present port whose source feeds a sub-frame channel, or -1. */
    Int32 subFramePort(UInt32 channel) const;
    /* Arms the channel's next sub-frame event after the current tick. */
    void armSubFrame(UInt32 channel);
    void subFrameEvent(UInt32 channel, UInt32 portIndex, UInt64 fieldEnd, bool xLine);
    void armAllSubFrames();
    bool feeds(UInt32 portIndex, UInt32 channel) const;
    void fieldEnd(UInt32 portIndex, UInt64 at);

    Port ports_[4];
    std::map<UInt32, Slot> slots_;
    std::map<UInt32, SubFrame> subFrames_;
    UInt64 lastCatchUp_ = 0;
};

/* Created on first use (it becomes the VPDMA model's outbound sink); reset
 * at power-on reset. */
VipInputModel &vipInput();

} // namespace sim

#endif
