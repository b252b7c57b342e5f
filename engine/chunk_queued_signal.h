#pragma once

// Tells the sender that the reader has queued a chunk, so that a sender with nothing to send
// waits for the next chunk instead of looking for one every few milliseconds, and sends it as
// soon as it is queued.

#include <cstdint>

namespace pontabo {

// Counts queued chunks; read before looking at the queues.
uint64_t queuedChunkCount();
// After a chunk was queued (any lock may be held: this takes only its own).
void signalChunkQueued();
// Returns once queuedChunkCount() differs from `seen`, or after `ms` milliseconds.
void waitForChunkQueuedAfter(uint64_t seen, int ms);

}  // namespace pontabo
