/*
 * Pairs a counter with a condition variable so that no wake-up is missed: a chunk queued between
 * reading the count and waiting has already changed the count, and the wait returns at once.
 */
#include "chunk_queued_signal.h"

#include <chrono>
#include <condition_variable>

#include "immortal.h"
#include "mutex.h"

namespace pontabo {

namespace {

Mutex queuedMutex;
uint64_t queuedCount GUARDED_BY(queuedMutex) = 0;
Immortal<std::condition_variable_any> queuedChanged;

}  // namespace

uint64_t queuedChunkCount() {
  MutexLock lock(queuedMutex);
  return queuedCount;
}

void signalChunkQueued() {
  {
    MutexLock lock(queuedMutex);
    ++queuedCount;
  }
  queuedChanged->notify_all();
}

void waitForChunkQueuedAfter(uint64_t seen, int ms) {
  // One fixed deadline, so spurious wake-ups do not lengthen the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MutexLock lock(queuedMutex);
  while (queuedCount == seen) {
    if (queuedChanged->wait_until(queuedMutex, until) == std::cv_status::timeout) return;
  }
}

}  // namespace pontabo
