#pragma once

// Runs the engine's listener thread for one test, as the bridge would: with the engine's stop
// flag and the listener's running flag. The destructor stops and joins it.

#include <chrono>
#include <functional>
#include <thread>

#include "engine_state.h"
#include "threads.h"

namespace pontabo::test {

class ListenThreadRunner {
 public:
  ListenThreadRunner() : thread_(runListenThread, &stopFlag, &listenThreadRunning) {}
  ~ListenThreadRunner() { stop(); }
  ListenThreadRunner(const ListenThreadRunner&) = delete;
  ListenThreadRunner& operator=(const ListenThreadRunner&) = delete;

  // Sets the stop flag and joins; returns how long the thread took to end.
  std::chrono::milliseconds stop() {
    const auto from = std::chrono::steady_clock::now();
    stopFlag.store(1, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - from);
  }

 private:
  std::thread thread_;
};

// Polls `condition` every few milliseconds until it holds or `timeout` has passed.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace pontabo::test
