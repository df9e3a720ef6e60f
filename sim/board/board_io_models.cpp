#include "sim/board/board_io_models.h"

namespace sim {

void IoExpanderModel::reset()
{
    ports_ = {0xFFu, 0xFFu};
    pending_ = {0u, 0u};
    writes_.clear();
    index_ = 0u;
}

bool IoExpanderModel::start(bool read)
{
    (void)read;
    index_ = 0u;
    return true;
}

bool IoExpanderModel::write(UInt8 byte)
{
    /* Each byte drives its port at once; a complete pair is recorded. */
    ports_[index_ & 1u] = byte;
    pending_[index_ & 1u] = byte;
    index_++;
    if ((index_ & 1u) == 0u) {
        writes_.push_back(pending_);
    }
    return true;
}

UInt8 IoExpanderModel::read(bool ack)
{
    (void)ack;
    const UInt8 v = ports_[index_ & 1u];
    index_++;
    return v;
}

void IoExpanderModel::stop()
{
    index_ = 0u;
}

} // namespace sim
