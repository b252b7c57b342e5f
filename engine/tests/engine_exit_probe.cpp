// Starts the engine and threads that keep working on its shared state, then returns from
// main at once without stopping them, as the application does when it quits. The process
// must exit with status 0: the engine's state is never torn down under running threads.

#include <pthread.h>

#include <string>

#include "chunk_pool.h"
#include "engine.h"
#include "path_ids.h"
#include "threads.h"

namespace {

void* busyLoop(void* seed) {
  const auto n = reinterpret_cast<uintptr_t>(seed);
  for (uint64_t i = 0;; ++i) {
    const std::string text = "http://probe/" + std::to_string(n) + "/" + std::to_string(i % 64);
    const uint32_t id = pontabo::addUrlResource(text);
    pontabo::setSelfName(text);
    (void)pontabo::getSelfName();
    (void)pontabo::getPathById(pontabo::getPathId(text));
    pontabo::setCachedFileSize(text, static_cast<int64_t>(i));
    pontabo::ChunkPool::put(pontabo::ChunkPool::takeOrCreate());
    {
      pontabo::MutexLock lock(pontabo::devicesMutex);
      (void)pontabo::devices->size();
    }
    pontabo::removeResource(id);
  }
  return nullptr;
}

template <void (*body)(pontabo::ThreadFlag*, pontabo::ThreadFlag*)>
void* engineThread(void* running) {
  body(&pontabo::stopFlag, static_cast<pontabo::ThreadFlag*>(running));
  return nullptr;
}

void startEngineThread(void* (*entry)(void*), pontabo::ThreadFlag& running) {
  pthread_t thread;
  pthread_create(&thread, nullptr, entry, &running);
}

}  // namespace

int main() {
  // The five engine threads, in the order in which the application starts them.
  startEngineThread(engineThread<pontabo::runCatalogueThread>, pontabo::catalogueThreadRunning);
  startEngineThread(engineThread<pontabo::runSendThread>, pontabo::sendThreadRunning);
  startEngineThread(engineThread<pontabo::runReceiveThread>, pontabo::receiveThreadRunning);
  startEngineThread(engineThread<pontabo::runReadThread>, pontabo::readThreadRunning);
  startEngineThread(engineThread<pontabo::runListenThread>, pontabo::listenThreadRunning);
  pontabo::initEngine(20330, 20331, 16008, "probe", "", 0);
  // A folder big enough that the process exits while it is being scanned.
  pontabo::addFolderResource("/usr/share");
  for (uintptr_t i = 0; i < 6; ++i) {
    pthread_t thread;
    pthread_create(&thread, nullptr, busyLoop, reinterpret_cast<void*>(i));
  }
  return 0;
}
