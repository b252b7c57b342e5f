#include "chunk_pool.h"

#include <algorithm>

#include "engine_state.h"

namespace pontabo {

namespace {

constexpr size_t kChunksKeptInPool = 10;

Chunk* takeOldest() REQUIRES(chunkPoolMutex) {
  Chunk* chunk = chunkPool->front();
  chunkPool->pop_front();
  return chunk;
}

}  // namespace

Chunk* ChunkPool::take() {
  MutexLock lock(chunkPoolMutex);
  if (chunkPool->size() <= kChunksKeptInPool) return nullptr;
  return takeOldest();
}

Chunk* ChunkPool::takeOrCreate() {
  {
    MutexLock lock(chunkPoolMutex);
    if (chunkPool->size() > kChunksKeptInPool) return takeOldest();
    if (chunksCreated >= chunkLimit) return chunkPool->empty() ? nullptr : takeOldest();
    ++chunksCreated;
  }
  return new Chunk();  // allocated without the lock; counted already
}

void ChunkPool::put(Chunk* chunk) {
  if (chunk == nullptr) return;
  chunk->file.reset();
  MutexLock lock(chunkPoolMutex);
  chunkPool->push_back(chunk);
}

void ChunkPool::putAll(const std::vector<Chunk*>& chunks) {
  for (Chunk* chunk : chunks) {
    if (chunk != nullptr) chunk->file.reset();
  }
  MutexLock lock(chunkPoolMutex);
  for (Chunk* chunk : chunks) {
    if (chunk != nullptr) chunkPool->push_back(chunk);
  }
}

void ChunkPool::freeAll() {
  MutexLock lock(chunkPoolMutex);
  for (Chunk* chunk : *chunkPool) delete chunk;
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

void ChunkPool::setLimitsForTests(size_t chunks, size_t queuedPerTransfer) {
  queuedChunkLimit.store(queuedPerTransfer, std::memory_order_relaxed);
  MutexLock lock(chunkPoolMutex);
  chunkLimit = chunks;
}

}  // namespace pontabo
