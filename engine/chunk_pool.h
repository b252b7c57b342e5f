#pragma once

// The pool of free chunk buffers (chunkPool, under chunkPoolMutex). Chunks are created when
// the pool cannot give one, up to kMaxChunks in all, and are freed only at shutdown; on the
// normal path the pool hands out its oldest chunk only while it keeps more than 10. A chunk
// taken for a device counts against that device's share (kMaxChunksPerDevice) until it comes
// back to the pool.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records.h"

namespace pontabo {

struct ChunkPool {
  // The oldest pooled chunk when more than 10 are pooled, else null (the caller makes one).
  static Chunk* take() EXCLUDES(chunkPoolMutex);
  // A pooled chunk or a new one. Once kMaxChunks exist, the oldest pooled chunk however few
  // are pooled, and null when none is: the caller tries again after the sender has given
  // chunks back. With an owner (a device's serial), also null while that device holds its
  // share.
  [[nodiscard]] static Chunk* takeOrCreate(uint64_t owner = 0) EXCLUDES(chunkPoolMutex);
  static void put(Chunk* chunk) EXCLUDES(chunkPoolMutex);
  static void putAll(const std::vector<Chunk*>& chunks) EXCLUDES(chunkPoolMutex);
  // Frees every pooled chunk and empties the pool (shutdown).
  static void freeAll() EXCLUDES(chunkPoolMutex);

  // The chunks that exist now (pooled or held) and the pooled ones, for tests.
  static size_t created() EXCLUDES(chunkPoolMutex);
  static size_t pooled() EXCLUDES(chunkPoolMutex);
  // The chunks held for one device now.
  static size_t heldFor(uint64_t owner) EXCLUDES(chunkPoolMutex);
  // Lower limits for tests: chunks in all, and chunks queued on one transfer.
  static void setLimitsForTests(size_t chunks, size_t queuedPerTransfer)
      EXCLUDES(chunkPoolMutex);
  // A lower share of one device for tests.
  static void setDeviceLimitForTests(size_t chunks) EXCLUDES(chunkPoolMutex);
};

}  // namespace pontabo
