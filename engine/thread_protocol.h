#pragma once

// The thread protocol shared by the five engine thread bodies (threads.h).

#include <atomic>
#include <chrono>
#include <thread>

#include "threads.h"

namespace pontabo {

// Sets a running flag for the lifetime of the scope; clearing it (with release order) is the
// last thing the thread does on any way out, so whoever sees it at 0 also sees all its work.
class RunningFlagScope {
 public:
  explicit RunningFlagScope(ThreadFlag* flag) : flag_(flag) {
    flag_->store(1, std::memory_order_release);
  }
  ~RunningFlagScope() { flag_->store(0, std::memory_order_release); }
  RunningFlagScope(const RunningFlagScope&) = delete;
  RunningFlagScope& operator=(const RunningFlagScope&) = delete;

 private:
  ThreadFlag* flag_;
};

inline bool stopRequested(const ThreadFlag* stop) {
  return stop->load(std::memory_order_acquire) != 0;
}

inline void sleepMillis(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
inline void sleepMicros(int us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

}  // namespace pontabo
