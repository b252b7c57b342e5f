/*
 * Lends out chunk buffers and keeps two counts under chunkPoolMutex: the chunks created and those
 * held per device. takeOrCreate charges a chunk to its owner and stores the serial in the chunk,
 * so that put and putAll can undo the charge without being told the owner. Chunks return at the
 * back and leave from the front, so the one idle longest is reused first.
 */
#include "chunk_pool.h"

#include <algorithm>
#include <unordered_map>

#include "engine_state.h"

namespace pontabo {

namespace {

constexpr size_t kChunksKeptInPool = 10;

// Chunks held for each device that holds any, by its serial.
Immortal<std::unordered_map<uint64_t, size_t>> heldByDevice GUARDED_BY(chunkPoolMutex);
size_t deviceLimit GUARDED_BY(chunkPoolMutex) = kMaxChunksPerDevice;

// The pool must not be empty; the callers check this under the same lock.
Chunk* takeOldest() REQUIRES(chunkPoolMutex) {
  Chunk* chunk = chunkPool->front();
  chunkPool->pop_front();
  return chunk;
}

// The chunk counts for `owner` from now on.
Chunk* heldBy(Chunk* chunk, uint64_t owner) REQUIRES(chunkPoolMutex) {
  if (chunk != nullptr && owner != 0) {
    chunk->owner = owner;
    ++(*heldByDevice)[owner];
  }
  return chunk;
}

void giveBack(Chunk* chunk) REQUIRES(chunkPoolMutex) {
  if (chunk->owner != 0) {
    const auto it = heldByDevice->find(chunk->owner);
    // Drops the entry at zero, so the map does not grow with devices that have come and gone.
    if (it != heldByDevice->end() && --it->second == 0) heldByDevice->erase(it);
    chunk->owner = 0;
  }
  chunkPool->push_back(chunk);
}

}  // namespace

Chunk* ChunkPool::take() {
  MutexLock lock(chunkPoolMutex);
  if (chunkPool->size() <= kChunksKeptInPool) return nullptr;
  return takeOldest();
}

Chunk* ChunkPool::takeOrCreate(uint64_t owner) {
  {
    MutexLock lock(chunkPoolMutex);
    // Owner 0 means no device: no share is checked and nothing is charged.
    if (owner != 0) {
      const auto it = heldByDevice->find(owner);
      if (it != heldByDevice->end() && it->second >= deviceLimit) return nullptr;
    }
    if (chunkPool->size() > kChunksKeptInPool) return heldBy(takeOldest(), owner);
    if (chunksCreated >= chunkLimit) {
      return chunkPool->empty() ? nullptr : heldBy(takeOldest(), owner);
    }
    // Counting before the lock is released keeps the limit: with a limit of 100 and 99 created, a
    // second caller already sees 100 while the first is still allocating.
    ++chunksCreated;
    // Counted now; the buffer is allocated without the lock.
    if (owner != 0) ++(*heldByDevice)[owner];
  }
  Chunk* chunk = new Chunk();
  chunk->owner = owner;
  return chunk;
}

void ChunkPool::put(Chunk* chunk) {
  if (chunk == nullptr) return;
  // Drops the file reference before locking, so that any work its release causes does not keep
  // other threads from the pool.
  chunk->file.reset();
  MutexLock lock(chunkPoolMutex);
  giveBack(chunk);
}

void ChunkPool::putAll(const std::vector<Chunk*>& chunks) {
  for (Chunk* chunk : chunks) {
    if (chunk != nullptr) chunk->file.reset();
  }
  MutexLock lock(chunkPoolMutex);
  for (Chunk* chunk : chunks) {
    if (chunk != nullptr) giveBack(chunk);
  }
}

void ChunkPool::freeAll() {
  MutexLock lock(chunkPoolMutex);
  for (Chunk* chunk : *chunkPool) delete chunk;
  // Chunks still held stay counted. The minimum keeps the unsigned count from wrapping when chunks
  // created elsewhere were put in: 3 created and 5 pooled gives 0. The size must be read before
  // clear().
  chunksCreated -= std::min(chunksCreated, chunkPool->size());
  chunkPool->clear();
}

size_t ChunkPool::created() {
  MutexLock lock(chunkPoolMutex);
  return chunksCreated;
}

size_t ChunkPool::pooled() {
  MutexLock lock(chunkPoolMutex);
  return chunkPool->size();
}

size_t ChunkPool::heldFor(uint64_t owner) {
  MutexLock lock(chunkPoolMutex);
  const auto it = heldByDevice->find(owner);
  return it == heldByDevice->end() ? 0 : it->second;
}

void ChunkPool::setDeviceLimitForTests(size_t chunks) {
  MutexLock lock(chunkPoolMutex);
  deviceLimit = chunks;
}

void ChunkPool::setLimitsForTests(size_t chunks, size_t queuedPerTransfer) {
  queuedChunkLimit.store(queuedPerTransfer, std::memory_order_relaxed);
  MutexLock lock(chunkPoolMutex);
  chunkLimit = chunks;
}

}  // namespace pontabo
