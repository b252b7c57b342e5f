// Starts the engine and threads that keep working on its shared state, then returns from
// main at once without stopping them, as the application does when it quits. The process
// must exit with status 0: the engine's state is never torn down under running threads.
//
// Usage: engine_exit_probe TREE. TREE is shared before the engine starts, so the first
// catalogue pass scans it; the probe waits until that pass has begun and returns from main
// while it still runs. Its last line says whether the scan really was running then:
// "scan running at exit" or "scan finished before exit" (a tree too small for the machine).

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "chunk_pool.h"
#include "engine.h"
#include "engine_state.h"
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

// A pass has taken its copy of the registry (the catalogue is marked up to date) ...
bool passStarted() {
  pontabo::MutexLock lock(pontabo::resourcesMutex);
  return pontabo::catalogueUpToDate;
}

// ... and has not published its frame yet.
bool nothingPublished() {
  pontabo::MutexLock lock(pontabo::catalogueMutex);
  return pontabo::catalogueFrame->empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: engine_exit_probe TREE\n");
    return 2;
  }
  pontabo::addFolderResource(argv[1]);
  // The five engine threads, in the order in which the application starts them.
  startEngineThread(engineThread<pontabo::runCatalogueThread>, pontabo::catalogueThreadRunning);
  startEngineThread(engineThread<pontabo::runSendThread>, pontabo::sendThreadRunning);
  startEngineThread(engineThread<pontabo::runReceiveThread>, pontabo::receiveThreadRunning);
  startEngineThread(engineThread<pontabo::runReadThread>, pontabo::readThreadRunning);
  startEngineThread(engineThread<pontabo::runListenThread>, pontabo::listenThreadRunning);
  pontabo::initEngine(20330, 20331, 16008, "probe", "", 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!passStarted() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (uintptr_t i = 0; i < 6; ++i) {
    pthread_t thread;
    pthread_create(&thread, nullptr, busyLoop, reinterpret_cast<void*>(i));
  }
  std::printf("%s\n", nothingPublished() ? "scan running at exit" : "scan finished before exit");
  std::fflush(stdout);
  return 0;
}
