#include "chunk_pool.h"

#include "engine_state.h"

namespace pontabo {

namespace {
constexpr size_t kChunksKeptInPool = 10;
}

Chunk* ChunkPool::take() {
  MutexLock lock(chunkPoolMutex);
  if (chunkPool->size() <= kChunksKeptInPool) return nullptr;
  Chunk* chunk = chunkPool->front();
  chunkPool->pop_front();
  return chunk;
}

Chunk* ChunkPool::takeOrCreate() {
  Chunk* chunk = take();
  return chunk != nullptr ? chunk : new Chunk();
}

void ChunkPool::put(Chunk* chunk) {
  if (chunk == nullptr) return;
  MutexLock lock(chunkPoolMutex);
  chunkPool->push_back(chunk);
}

void ChunkPool::putAll(const std::vector<Chunk*>& chunks) {
  MutexLock lock(chunkPoolMutex);
  for (Chunk* chunk : chunks) {
    if (chunk != nullptr) chunkPool->push_back(chunk);
  }
}

void ChunkPool::freeAll() {
  MutexLock lock(chunkPoolMutex);
  for (Chunk* chunk : *chunkPool) delete chunk;
  chunkPool->clear();
}

}  // namespace pontabo
