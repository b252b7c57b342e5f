#pragma once

// The pool of free chunk buffers (chunkPool, under chunkPoolMutex). Chunks are created when
// the pool cannot give one, up to kMaxChunks in all, and are freed only at shutdown; on the
// normal path the pool hands out its oldest chunk only while it keeps more than 10.

#include <cstddef>
#include <vector>

#include "records.h"

namespace pontabo {

struct ChunkPool {
  // The oldest pooled chunk when more than 10 are pooled, else null (the caller makes one).
  static Chunk* take() EXCLUDES(chunkPoolMutex);
  // A pooled chunk or a new one. Once kMaxChunks exist, the oldest pooled chunk however few
  // are pooled, and null when none is: the caller tries again after the sender has given
  // chunks back.
  [[nodiscard]] static Chunk* takeOrCreate() EXCLUDES(chunkPoolMutex);
  static void put(Chunk* chunk) EXCLUDES(chunkPoolMutex);
  static void putAll(const std::vector<Chunk*>& chunks) EXCLUDES(chunkPoolMutex);
  // Frees every pooled chunk and empties the pool (shutdown).
  static void freeAll() EXCLUDES(chunkPoolMutex);

  // The chunks that exist now (pooled or held) and the pooled ones, for tests.
  static size_t created() EXCLUDES(chunkPoolMutex);
  static size_t pooled() EXCLUDES(chunkPoolMutex);
  // Lower limits for tests: chunks in all, and chunks queued on one transfer.
  static void setLimitsForTests(size_t chunks, size_t queuedPerTransfer)
      EXCLUDES(chunkPoolMutex);
};

}  // namespace pontabo
