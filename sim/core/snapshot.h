/*
 * Snapshots of the whole simulation, for a caller that boots the same
 * firmware again and again (the fuzz target): taken once after a boot, put
 * back instead of the next power-on reset and boot.
 *
 * A snapshot holds the firmware's data, the host's memory, the kernel (its
 * objects, their stacks, time, timers, interrupt lines, print) and the
 * state of every model and service that registered with
 * addSnapshotState(). Memory is put back page by page: the firmware's
 * pages are read-only until written, and a restore compares and copies
 * back only the pages written since (and those in which two snapshots
 * differ); the host's memory is compared whole and its changed pages are
 * copied back.
 *
 * Taken only from the outside world while no task runs (after boot and
 * runUntilQuiet). Several may exist (one per board profile, say): a power-
 * on reset keeps them, dropSnapshots() forgets them.
 */
#ifndef SIM_SNAPSHOT_H
#define SIM_SNAPSHOT_H

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "tarnos/tarnos_std.h"

namespace sim {

/* The id of a new snapshot, or 0 where none can be taken soundly (see
 * tarnos_host::snapshotTake; also without page protection). */
UInt32 takeSnapshot();
/* Puts snapshot id back; false (nothing changed) for an unknown id. */
bool restoreSnapshot(UInt32 id);
void dropSnapshots();

/* State of a model or service: save() runs at every take and returns what
 * puts that state back. Registering while snapshots exist drops them (they
 * lack the new state). */
void addSnapshotState(const std::function<std::function<void()>()> &save);

/* The usual case: the object's state is what its copy assignment copies. */
template <typename T>
void snapshotByCopy(T *obj)
{
    addSnapshotState([obj] {
        std::shared_ptr<const T> copy = std::make_shared<T>(*obj);
        return [obj, copy] { *obj = *copy; };
    });
}

/* A log a model only appends to until it clears it (a record of what
 * happened, for tests to read) would make every restore copy all of it:
 * a restore cuts it back to its length at the snapshot instead, while it
 * has only grown since. A clear gives the log's epoch newLogEpoch(), a
 * value no log had before, so that a log that was cleared (or replaced by
 * another snapshot's) is copied whole. */
UInt32 newLogEpoch();
template <typename T>
void putBackLog(std::vector<T> *log, UInt32 *epoch, const std::vector<T> &saved, UInt32 savedEpoch)
{
    if (*epoch == savedEpoch && log->size() >= saved.size()) {
        log->erase(log->begin() + static_cast<std::ptrdiff_t>(saved.size()), log->end());
    } else {
        *log = saved;
        *epoch = savedEpoch;
    }
}

/* Memory a snapshot holds: the firmware's sections (registered by the
 * first power-on reset) and the host's memory (at start-up). Registering
 * while snapshots exist drops them. */
void addSnapshotMemory(void *lo, UInt32 bytes);
/* The host's memory (mapped by tarnos_host::mapHostMemory): read and put
 * back through the door's view, its protection left to the host-memory
 * guard. */
void addSnapshotHostMemory(void *lo, UInt32 bytes);

/* For powerOnReset: memory is rewritten whole, so the pages' protection is
 * lifted and the next restore copies all of it. */
void snapshotMemoryRewritten();

} // namespace sim

#endif
