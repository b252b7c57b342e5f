#pragma once

// The pool of free chunk buffers (chunkPool, under chunkPoolMutex). Chunks are created when
// the pool cannot give one and are freed only at shutdown; the pool hands out its oldest
// chunk only while it keeps more than 10.

#include <vector>

#include "records.h"

namespace pontabo {

struct ChunkPool {
  // The oldest pooled chunk when more than 10 are pooled, else null (the caller makes one).
  static Chunk* take() EXCLUDES(chunkPoolMutex);
  // Takes a pooled chunk or makes a new one.
  static Chunk* takeOrCreate() EXCLUDES(chunkPoolMutex);
  static void put(Chunk* chunk) EXCLUDES(chunkPoolMutex);
  static void putAll(const std::vector<Chunk*>& chunks) EXCLUDES(chunkPoolMutex);
  // Frees every pooled chunk and empties the pool (shutdown).
  static void freeAll() EXCLUDES(chunkPoolMutex);
};

}  // namespace pontabo
